-- The scripts' entry: the client runs this first, then Start.
require "Common/GameLog"
require "Main"
require "Windows/LoginWindow"

function Start()
    GameLog.Info("Client.Start: " .. Main.Title)
    Main.OpenLogin()
end
