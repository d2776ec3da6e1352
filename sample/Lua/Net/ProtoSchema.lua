-- The messages the sample exchanges, as a protobuf descriptor set for the "pb" module. The .proto
-- files in Proto/ are the source; the client has no protoc, so the fields the scripts use are
-- written here with the same names, numbers and types (a decoder skips the fields it is not
-- told about, so a subset stays compatible with the server's full messages).
ProtoSchema = {}

local bit = require "bit"

local function Varint(n)
    local bytes = {}
    repeat
        local low = n % 128
        n = math.floor(n / 128)
        bytes[#bytes + 1] = string.char(n > 0 and low + 128 or low)
    until n == 0
    return table.concat(bytes)
end

local function Field(number, text)  -- a length-delimited field
    return Varint(bit.bor(bit.lshift(number, 3), 2)) .. Varint(#text) .. text
end

local function Number(number, value)  -- a varint field
    return Varint(bit.lshift(number, 3)) .. Varint(value)
end

-- Descriptor type codes.
local TYPES = {double = 1, float = 2, int64 = 3, uint64 = 4, int32 = 5, bool = 8, string = 9,
               message = 11, bytes = 12, uint32 = 13, enum = 14}

-- {name, number, type[, typeName][, repeated]}
local function FieldDescriptor(f)
    local text = Field(1, f[1]) .. Number(3, f[2]) .. Number(4, f.repeated and 3 or 1) .. Number(5, TYPES[f[3]])
    if f[4] then text = text .. Field(6, f[4]) end
    return text
end

local function MessageDescriptor(name, fields)
    local text = Field(1, name)
    for _, f in ipairs(fields) do text = text .. Field(2, FieldDescriptor(f)) end
    return text
end

local function EnumDescriptor(name, values)
    local text = Field(1, name)
    for _, v in ipairs(values) do text = text .. Field(2, Field(1, v[1]) .. Number(2, v[2])) end
    return text
end

local ENUMS = {
    {"ErrorCode", {{"OK", 0}, {"BAD_PASSWORD", 1}, {"SERVER_FULL", 2}, {"BANNED", 3}, {"VERSION_TOO_OLD", 4}}},
    {"Platform", {{"PLATFORM_UNKNOWN", 0}, {"ANDROID", 1}, {"IOS", 2}, {"PC", 3}}},
}

local MESSAGES = {
    {"Vector3", {{"x", 1, "float"}, {"y", 2, "float"}, {"z", 3, "float"}}},
    {"Heartbeat", {{"client_time", 1, "int64"}, {"seq", 2, "uint32"}}},
    {"HeartbeatAnswer", {{"server_time", 1, "int64"}, {"seq", 2, "uint32"}}},
    {"LoginRequest", {{"account", 1, "string"}, {"token", 2, "string"}, {"platform", 3, "enum", ".game.Platform"},
                      {"device_id", 4, "string"}, {"server_id", 5, "int32"}, {"client_version", 6, "string"}}},
    {"RoleInfo", {{"role_id", 1, "int64"}, {"name", 2, "string"}, {"level", 3, "int32"}, {"job", 4, "int32"},
                  {"exp", 5, "uint64"}, {"gold", 6, "uint64"}, {"position", 7, "message", ".game.Vector3"},
                  {"titles", 10, "string", repeated = true}}},
    {"LoginAnswer", {{"code", 1, "enum", ".game.ErrorCode"}, {"role", 2, "message", ".game.RoleInfo"},
                     {"session_key", 3, "bytes"}, {"server_time", 4, "int64"}}},
    {"ChatMessage", {{"channel", 1, "string"}, {"sender", 2, "string"}, {"text", 3, "string"}, {"time", 4, "int64"}}},
}

-- The serialized FileDescriptorSet.
function ProtoSchema.DescriptorSet()
    local file = Field(1, "sample/game.proto") .. Field(2, "game")
    for _, m in ipairs(MESSAGES) do file = file .. Field(4, MessageDescriptor(m[1], m[2])) end
    for _, e in ipairs(ENUMS) do file = file .. Field(5, EnumDescriptor(e[1], e[2])) end
    file = file .. Field(12, "proto3")
    return Field(1, file)
end
