-- The player's way into the game: the store SDK's login, the game services' check of it, and the
-- game-server connection with its login, heartbeat and chat. Each step that this build or set-up
-- cannot take logs why ("flow skip: ...") and the flow goes on.
require "Net/Protocol"

local cjson = require "cjson.safe"

Session = {}

-- The SDK answers through these ("LoginCtrl.FunLoginSuccess" and the rest), after it stored the
-- answer's fields on the SDK manager.
LoginCtrl = {}
function LoginCtrl.FunInitSuccess() Session.sdkInit = true end
function LoginCtrl.FunInitFailure() Session.sdkInit = false end
function LoginCtrl.FunLoginSuccess() Session.sdkLogin = true end
function LoginCtrl.FunLoginFailure() Session.sdkLogin = false end
function LoginCtrl.FunLoginOut() Session.sdkLogin = nil end
function LoginCtrl.FunSwitchAccountSuccess() Session.sdkLogin = true end
function LoginCtrl.FunSwitchAccountFailure() end
function LoginCtrl.FunServiceflag() end

-- Seconds a step waits for an answer before it counts as failed.
local ANSWER_SECONDS = 10

function Session.SdkLogin(next)
    local sdk = LuaHelper.GetSDKManager()
    if IsNull(sdk) or not Flow.Has(sdk, "Login") or not Flow.Has(sdk, "Init") then
        Flow.Skip("sdk-login", "SDKManager.Init and Login are not in this build")
        return next()
    end
    sdk:Init()
    Flow.WaitFor(function() return Session.sdkInit ~= nil end, ANSWER_SECONDS, function()
        if not Session.sdkInit then
            print("Session: the SDK did not initialise")
            return next()
        end
        sdk:Login()
        Flow.WaitFor(function() return Session.sdkLogin ~= nil end, ANSWER_SECONDS, function()
            if not Session.sdkLogin then
                print("Session: the SDK login failed")
                return next()
            end
            Session.account, Session.token = sdk.Account, sdk.Token
            print("Session: SDK login as " .. tostring(Session.account))
            Flow.Point("sdk-login")
            next()
        end)
    end)
end

-- Query text: every byte but letters, digits and "-._~" as %XX.
local function Escape(text)
    return (string.gsub(tostring(text), "[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

-- The game services confirm the SDK's token: GET <services>login?account=..&time=..&token=..&sign=
-- followed by the md5 of the parameters in name order and the services' key
-- ("account=A&time=T&token=K&key=KEY"; GameManager.LoginServerCheck appends it).
function Session.CheckLogin(next)
    local game = LuaHelper.GetGameManager()
    if not Session.account then
        Flow.Skip("login", "no SDK login to check")
        return next()
    end
    if not Config.ServicesUrl or not Config.ServicesKey then
        Flow.Skip("login", "no game services (VELA_GAME_SERVICES_URL or VELA_GAME_SERVICES_KEY is unset; `vela devserver` serves them)")
        return next()
    end
    if IsNull(game) or not Flow.Has(game, "LoginServerCheck") then
        Flow.Skip("login", "GameManager.LoginServerCheck is not in this build")
        return next()
    end
    local time = tostring(os.time())
    local query = "account=" .. Escape(Session.account) .. "&time=" .. time .. "&token=" .. Escape(Session.token)
    local url = Config.ServicesUrl .. "login?" .. query .. "&sign="
    local signed = "account=" .. Session.account .. "&time=" .. time .. "&token=" .. Session.token ..
                   "&key=" .. Config.ServicesKey
    local answer
    game:LoginServerCheck(url, signed, function(body) answer = body end)
    Flow.WaitFor(function() return answer ~= nil end, ANSWER_SECONDS, function(answered)
        local decoded = answered and cjson.decode(answer)
        if not answered then
            print("Session: the login check did not answer")
        elseif type(decoded) == "table" and (decoded.ok == false or (decoded.code and decoded.code ~= 0)) then
            print("Session: the login check refused the login: " .. answer)
        else
            Flow.Point("login")
        end
        next()
    end)
end

-- Connects, logs in to the game server, says one chat line and waits for the answers and a
-- heartbeat round trip.
function Session.PlayOnline(next)
    if ClientSocket == nil or not Flow.Has(ClientSocket, "Connect") then
        Flow.Skip("connected", "ClientSocket is not in this build")
        return next()
    end
    if not Config.GameServerHost then
        Flow.Skip("connected", "no game server (VELA_GAME_SERVER is unset; `vela devserver` is one)")
        return next()
    end
    local loaded, why = Protocol.Load()
    if not loaded then
        Flow.Skip("connected", "the message types did not load: " .. tostring(why))
        return next()
    end
    local loginAnswer, chatEcho, roundTrip
    Protocol.Listen(Protocol.LOGIN_ANSWER, "game.LoginAnswer", function(m) loginAnswer = m end)
    Protocol.Listen(Protocol.CHAT, "game.ChatMessage", function(m) chatEcho = m end)
    Protocol.Listen(Protocol.HEARTBEAT, "game.HeartbeatAnswer", function()
        if LoginProtocol.heartbeatSentAt then roundTrip = Flow.Now() - LoginProtocol.heartbeatSentAt end
    end)
    ClientSocket.SetIp(Config.GameServerHost, Config.GameServerPort)
    ClientSocket.Connect()
    Flow.Sequence({
        function(step)
            Flow.WaitFor(function() return ClientSocket.IsConnected() end, ANSWER_SECONDS, function(connected)
                if not connected then
                    print("Session: no connection to " .. Config.GameServerHost .. ":" .. Config.GameServerPort)
                    return next()
                end
                Protocol.Send(Protocol.LOGIN, "game.LoginRequest", {account = Session.account or "guest",
                    token = Session.token or "", platform = "PC", device_id = "vela-sample", server_id = 1,
                    client_version = AppConst.ResVer or ""})
                step()
            end)
        end,
        function(step)
            Flow.WaitFor(function() return loginAnswer ~= nil end, ANSWER_SECONDS, function(answered)
                if not answered then
                    print("Session: the game server did not answer the login")
                    return next()
                end
                print("Session: entered as " .. tostring(loginAnswer.role and loginAnswer.role.name))
                Protocol.Send(Protocol.CHAT, "game.ChatMessage", {channel = "world",
                    sender = Session.account or "guest", text = "hello from the Vela sample", time = os.time()})
                step()
            end)
        end,
        function()
            Flow.WaitFor(function() return chatEcho ~= nil and roundTrip ~= nil end, ANSWER_SECONDS, function(ok)
                if ok then
                    Flow.Figure("messages-sent", Protocol.sent)
                    Flow.Figure("messages-received", Protocol.received)
                    Flow.Figure("round-trip-ms", string.format("%.3f", roundTrip * 1000))
                    Flow.Point("connected")
                else
                    print("Session: no chat echo or heartbeat answer")
                end
                next()
            end)
        end,
    })
end
