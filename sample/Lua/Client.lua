-- The scripts' entry: the client runs this first, then Start.
require "Common/Util"
require "Main"

function Start()
    Util.Log("Client.Start: " .. Main.Title)
    Main.OpenLogin()
end
