-- Where the sample's servers are. `vela demo` starts them on free ports and passes their
-- addresses in the environment; a game would ship its server list with an update.
Config = {}

local function Split(address)
    local host, port = string.match(address or "", "^([%w%.%-]+):(%d+)$")
    return host, tonumber(port)
end

Config.GameServerHost, Config.GameServerPort = Split(os.getenv("VELA_GAME_SERVER"))
Config.ServicesUrl = os.getenv("VELA_GAME_SERVICES_URL")
-- The key of the game services' signatures: a setting of the deployment, never part of the scripts.
Config.ServicesKey = os.getenv("VELA_GAME_SERVICES_KEY")
-- Seconds the first window stays before the sample logs out.
Config.LogoutAfter = 1.0
