-- The game's first screen: the login window, under the root UI the client loaded.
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
