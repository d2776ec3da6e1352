/*
 * Gives scripts the game-server connection, its helper calls and the byte transforms as static
 * members of three registered types. Operations on the connection go through lambdas that fetch
 * the single instance when a script calls them, so registration does not itself ask for it. Script
 * functions are wrapped as ProtoListener objects on the way in, and a missing message name becomes
 * an empty field value on the way out.
 */
#include "net/NetTypes.h"

#include "engine/core/TypeRegistry.h"
#include "net/ClientSocket.h"
#include "net/NetUtils.h"
#include "net/SocketEncryption.h"

namespace Core::Net {

using Vela::Engine::Bytes;
using Vela::Engine::Callback;
using Vela::Engine::FieldValue;
using Vela::Engine::ScriptFunction;

void RegisterNetTypes(Vela::Engine::TypeRegistry& registry) {
    // One connection per process: scripts call its operations on the class itself
    // (`ClientSocket.Connect()`).
    auto socket = []() -> ClientSocket& { return ClientSocket::GetInstance(); };
    // Defaults belongs to the entry just before it and lines up with the last three parameters:
    // LuaSend(cmd, body) runs with an empty verify callback, waiting false and ulSn false.
    // ReceiveSizeWaring is atomic, so it is exposed through a load and store pair and not as a
    // plain field.
    registry.AddStatic<ClientSocket>()
        .Static("SetIp", [socket](std::string host, int port) { socket().SetIp(std::move(host), port); })
        .Static("Connect", [socket] { socket().Connect(); })
        .Static("IsConnected", [socket] { return socket().IsConnected(); })
        .Static("DelayTime", [socket] { return socket().DelayTime(); })
        .Static("LuaSend",
                [socket](std::uint16_t cmd, Bytes body, Callback<void()> verify, bool waiting, bool ulSn) {
                    socket().LuaSend(cmd, body, verify, waiting, ulSn);
                })
        .Defaults({FieldValue{}, false, false})
        .Static("Send",
                [socket](std::uint16_t protoType, FieldValue msg, Callback<void()> verify, bool waiting, bool ulSn) {
                    socket().Send(protoType, msg, verify, waiting, ulSn);
                })
        .Defaults({FieldValue{}, false, false})
        .Static("SetHandleMsg", [socket](bool limit, int maxCount, int minCount, int rate) {
            socket().SetHandleMsg(limit, maxCount, minCount, rate);
        })
        .Static("AddLuaEventListener", [socket](std::uint16_t name, ScriptFunction e) {
            // The wrapper carries no key, so a later removal matches on the script function
            // itself. A script has to keep the function it added and pass that same one to the
            // remove call.
            socket().AddLuaEventListener(name, ProtoListener(std::move(e)));
        })
        .Static("RemoveLuaEventListener", [socket](std::uint16_t name, ScriptFunction e) {
            socket().RemoveLuaEventListener(name, ProtoListener(std::move(e)));
        })
        .Static("AddEventListener", [socket](std::uint32_t name, ScriptFunction e) {
            // This pair takes 32-bit ids, whereas the Lua listener pair above takes 16 bits, the
            // width of the protocol id in a frame.
            socket().AddEventListener(name, ProtoListener(std::move(e)));
        })
        .Static("RemoveEventListener", [socket](std::uint32_t name, ScriptFunction e) {
            socket().RemoveEventListener(name, ProtoListener(std::move(e)));
        })
        .Static("Closed", [socket] { socket().Closed(); })
        .Static("Dispose", [socket] { socket().Dispose(); })
        .Static("ReadBytes", [](Bytes bytes, int offset, int count) { return ClientSocket::ReadBytes(bytes, offset, count); })
        .StaticField("ignoreProtoList", &ClientSocket::ignoreProtoList)
        .StaticField("Serialize", &ClientSocket::Serialize)
        .StaticProperty(
            "ReceiveSizeWaring", [] { return ClientSocket::ReceiveSizeWaring.load(); },
            [](std::int32_t value) { ClientSocket::ReceiveSizeWaring.store(value); });

    registry.AddStatic<NetUtils>()
        .Static("ReadBytes", [](Bytes bytes, int offset, int count) { return NetUtils::ReadBytes(bytes, offset, count); })
        .Static("MsgNameFun", [](std::uint32_t msgId, bool getName) {
            // Printing switched off, an ignored id and a failed lookup all give the same empty
            // value, so a script cannot tell them apart by the result.
            auto name = NetUtils::MsgNameFun(msgId, getName);
            return name ? FieldValue(*name) : FieldValue{};
        })
        .Static("SendHurtBeat", &NetUtils::SendHurtBeat)
        .Static("SendProtoCount", &NetUtils::SendProtoCount)
        .Static("SendProtoClean", &NetUtils::SendProtoClean)
        .Static("SendOperationVerify", &NetUtils::SendOperationVerify);

    // A bad key index, key length or iv length leaves these lambdas as a C++ exception, not as a
    // return value.
    registry.AddStatic<SocketEncryption>()
        .Static("DecryptXor", [](Bytes bytes, int keyIndex) { return SocketEncryption::DecryptXor(bytes, keyIndex); })
        .Static("Encrypt", [](Bytes data, Bytes key, Bytes iv) { return SocketEncryption::Encrypt(data, key, iv); });
}

}  // namespace Core::Net
