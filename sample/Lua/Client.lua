-- The scripts' entry: the client runs this first, then Start.
require "Common/GameLog"
require "Common/Flow"
require "Common/Config"
require "Main"
require "Game/Session"
require "Windows/LoginWindow"

function Start()
    GameLog.Info("Client.Start: " .. Main.Title)
    Flow.Point("lua-start")
    -- The first screen at once; the way online runs beside it, then the sample logs out.
    Main.OpenLogin()
    Flow.Sequence({
        Session.SdkLogin,
        Session.CheckLogin,
        Session.PlayOnline,
        Main.EnterLevel,
        Main.PlaySound,
        function(next) Flow.WaitFor(function() return false end, Config.LogoutAfter, next) end,
        Main.Logout,
    })
end
