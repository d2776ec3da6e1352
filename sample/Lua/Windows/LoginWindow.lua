-- The login window's module: the window component calls these by the window's name.
LoginWindow = {}

function LoginWindow.Awake(widgets, objects, window)
    LoginWindow.window = window
    GameLog.Info("LoginWindow.Awake: " .. #objects .. " objects, full screen " .. tostring(window:IsFullWin()))
end

function LoginWindow.OnEnable()
    GameLog.Info("LoginWindow.OnEnable")
end

function LoginWindow.Start()
    GameLog.Info("LoginWindow.Start")
    local button = LoginWindow.window.gameObject:FindChild("Panel/LoginButton"):GetComponent(typeof(Button))
    button.onClick:AddListener(LoginWindow.OnLogin)
    -- The first screen is up: the update window may go.
    ResCheckLogic.CloseLoadingWin()
end

function LoginWindow.OnLogin()
    GameLog.Info("LoginWindow.OnLogin")
end

function LoginWindow.OnDisable()
end

function LoginWindow.OnDestroy()
    LoginWindow.window = nil
end
