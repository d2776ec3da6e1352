-- The sample's game protocol: protocol ids, their names for the connection's debug log
-- ("ProtoNameIds.GetNameById"), encoding with the "pb" module, and the heartbeat the connection
-- asks for ("LoginProtocol.cs_login_heartbeat").
require "Net/ProtoSchema"

local pb = require "pb"

Protocol = {
    HEARTBEAT = 7,       -- game.Heartbeat up, game.HeartbeatAnswer down (the framework's heartbeat id)
    LOGIN = 101,         -- game.LoginRequest up
    LOGIN_ANSWER = 102,  -- game.LoginAnswer down
    CHAT = 201,          -- game.ChatMessage both ways
    sent = 0,
    received = 0,
}

local NAMES = {[7] = "Heartbeat", [101] = "LoginRequest", [102] = "LoginAnswer", [201] = "ChatMessage"}

ProtoNameIds = {}

function ProtoNameIds.GetNameById(id)
    return NAMES[id]
end

-- Loads the message types once per Lua state; false and why when the set does not load.
function Protocol.Load()
    if Protocol.loaded then return true end
    local ok, why = pb.load(ProtoSchema.DescriptorSet())
    Protocol.loaded = ok
    return ok, why
end

-- Encodes and sends; false and why when the table does not encode.
function Protocol.Send(id, typeName, message)
    local bytes, why = pb.encode(typeName, message)
    if not bytes then return false, why end
    ClientSocket.LuaSend(id, bytes)
    Protocol.sent = Protocol.sent + 1
    return true
end

-- Registers `handler(message)` for a protocol id, decoding the body as `typeName`.
function Protocol.Listen(id, typeName, handler)
    ClientSocket.AddLuaEventListener(id, function(body)
        Protocol.received = Protocol.received + 1
        local message, why = pb.decode(typeName, body)
        if message then handler(message) else print("protocol " .. id .. ": " .. tostring(why)) end
    end)
end

LoginProtocol = {heartbeatSeq = 0}

-- The connection calls this while connected until it has a heartbeat frame to repeat.
function LoginProtocol.cs_login_heartbeat()
    LoginProtocol.heartbeatSeq = LoginProtocol.heartbeatSeq + 1
    LoginProtocol.heartbeatSentAt = Flow.Now()
    Protocol.Send(Protocol.HEARTBEAT, "game.Heartbeat",
                  {client_time = math.floor(Flow.Now() * 1000), seq = LoginProtocol.heartbeatSeq})
end

function LoginProtocol.cs_login_proto_count(count) end
function LoginProtocol.cs_login_proto_clean(count) end
