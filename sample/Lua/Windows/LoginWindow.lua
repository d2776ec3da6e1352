-- The login window's module: the window component calls these by the window's name.
LoginWindow = {}

-- The servers the list shows; a game would fetch them with the update.
LoginWindow.Servers = {"1  晨曦 (recommended)", "2  星落", "3  远山"}

function LoginWindow.Awake(widgets, objects, window)
    LoginWindow.window = window
    GameLog.Info("LoginWindow.Awake: " .. #objects .. " objects, full screen " .. tostring(window:IsFullWin()))
end

function LoginWindow.OnEnable()
    GameLog.Info("LoginWindow.OnEnable")
end

-- One line per server: the template's item, cloned below the one before.
function LoginWindow.FillServerList()
    local root = LoginWindow.window.gameObject
    local item = root:FindChild("Panel/ServerList/Item")
    if IsNull(item) then return 0 end
    local list = item.parent
    for index, name in ipairs(LoginWindow.Servers) do
        local line = index == 1 and item or SceneObject.Instantiate(item, list)
        line:GetComponent(typeof(Text)).text = name
        line:GetComponent(typeof(RectTransform)).anchoredPosition = Vector2.New(0, -(index - 1) * 30)
    end
    return #LoginWindow.Servers
end

function LoginWindow.Start()
    GameLog.Info("LoginWindow.Start")
    local button = LoginWindow.window.gameObject:FindChild("Panel/LoginButton"):GetComponent(typeof(Button))
    button.onClick:AddListener(LoginWindow.OnLogin)
    GameLog.Info("LoginWindow: " .. LoginWindow.FillServerList() .. " servers listed")
    -- The first screen is up: the update window may go.
    ResCheckLogic.CloseLoadingWin()
    Flow.Point("first-window")
end

function LoginWindow.OnLogin()
    GameLog.Info("LoginWindow.OnLogin")
end

function LoginWindow.OnDisable()
end

function LoginWindow.OnDestroy()
    LoginWindow.window = nil
end
