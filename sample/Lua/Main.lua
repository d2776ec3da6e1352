-- The game's first screen: the login window, under the root UI the client loaded; then the town
-- level, a sound and, on a timer, the logout back to the update scene.
Main = {Title = "Vela sample"}

-- A window template instantiated under the root UI's canvas; nil when it could not be loaded.
function Main.Open(path)
    local window = LuaHelper.GetResManager():Load(path, typeof(SceneObject), true)
    if IsNull(window) then
        GameLog.Info("the window " .. path .. " could not be loaded")
        return nil
    end
    local root = SceneObject.Find("UIRoot/Canvas")
    if not IsNull(root) then window:SetParent(root, false) end
    return window
end

function Main.OpenLogin()
    Main.loginWindow = Main.Open("Assets/Resources/Windows/LoginWindow")
    -- The widgets' showcase beside it: buttons, tabs, a centring list, an emoji line, an outlined title.
    Main.widgetWindow = Main.Open("Assets/Resources/Windows/WidgetWindow")
end

-- The town level from its bundle (fetched on demand: the split package does not carry it).
function Main.EnterLevel(next)
    local resources = LuaHelper.GetResManager()
    local done, last = false, -1
    resources:LoadSceneAsync("Town", function() done = true end, function(progress)
        local step = math.floor(progress * 4)
        if step > last then
            last = step
            print(string.format("Main: loading Town %d%%", progress * 100))
        end
    end, false)
    Flow.WaitFor(function() return done end, 10, function(loaded)
        if loaded then Flow.Point("level") else Flow.Skip("level", "the level Town did not load within 10 s") end
        next()
    end)
end

function Main.PlaySound(next)
    local sound = LuaHelper.GetSoundManager()
    if IsNull(sound) or not Flow.Has(sound, "SoundPlay2D") then
        Flow.Skip("sound", "the sound manager offers no SoundPlay2D in this build")
    else
        sound:SoundPlay2D("Assets/Res/Sounds/click.wav", 1)
        Flow.Point("sound")
    end
    next()
end

-- Back to the update scene: the check runs again and a fresh Lua state starts the game.
function Main.Logout()
    local game = LuaHelper.GetGameManager()
    Flow.Point("logout")
    if IsNull(game) or not Flow.Has(game, "BackLoginView") then
        Flow.Skip("back-login", "GameManager.BackLoginView is not in this build")
        return
    end
    game:BackLoginView()
end
