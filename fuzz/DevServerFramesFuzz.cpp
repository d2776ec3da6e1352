// The sample game server's input path: a client's bytes, cut into segments of a size the input's
// first byte chooses, assembled into frames and handled as the server handles them (heartbeat,
// login and chat bodies decoded, floods started). The server may never hold more than its bounds
// allow: a frame in progress within the frame bound plus one segment, answers within the output
// bound.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "devserver/ConfirmedLogins.h"
#include "devserver/Connection.h"
#include "devserver/GameRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vela::DevServer;
    constexpr std::size_t kMaxFrame = 4096;
    constexpr std::size_t kMaxOutput = 65536;
    if (size == 0) return 0;
    static const ConfirmedLogins logins;
    std::vector<std::uint64_t> dirty;
    Connection client(2, -1, "fuzz", kMaxFrame, kMaxOutput, dirty);
    GameRules rules(logins, kMaxOutput / 4, [&](const auto& visit) {
        if (!client.Dropping()) visit(client);
    });
    const std::size_t segment = data[0] + 1u;
    const std::string_view stream = Vela::Fuzz::Text(data + 1, size - 1);
    for (std::size_t at = 0; at < stream.size() && !client.Dropping(); at += segment) {
        const bool ok = client.Reader().Feed(stream.substr(at, segment), [&](const Frame& frame) {
            rules.Handle(client, frame);
            return !client.Dropping();
        });
        if (!ok) break;
        if (client.Reader().HeldBytes() > kMaxFrame + 4 + segment) __builtin_trap();
        if (client.PendingOutput().size() > kMaxOutput) __builtin_trap();
        // A client that reads everything: what waited is written.
        if (at / segment % 2 == 0) client.Written(client.PendingOutput().size());
    }
    return 0;
}
