-- The game's first screen: the login window, under the root UI the client loaded.
Main = {Title = "Vela sample"}

function Main.OpenLogin()
    local resources = LuaHelper.GetResManager()
    local window = resources:Load("Assets/Resources/Windows/LoginWindow", typeof(SceneObject), true)
    if IsNull(window) then
        GameLog.Info("the login window could not be loaded")
        return
    end
    local root = SceneObject.Find("UIRoot")
    if not IsNull(root) then window:SetParent(root, false) end
    Main.loginWindow = window
end
