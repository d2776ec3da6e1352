#pragma once
// What the game-server connection lets a peer make it hold: the largest frame it accepts, the
// received bytes it queues before it stops reading (TCP holds the rest back), the bytes it keeps
// waiting to be written, and how long one write may wait for the peer to read.

#include <cstdint>

namespace Vela {
struct AppSettings;
}

namespace Core::Net {

struct NetLimits {
    std::int32_t maxFrameBytes = 16 * 1024 * 1024;
    std::int64_t receiveQueueBytes = 32 * 1024 * 1024;
    std::int64_t sendQueueBytes = 32 * 1024 * 1024;
    int sendTimeoutMs = 10000;
    int receiveTimeoutMs = 30000;

    // The defaults with the settings "NetMaxFrameBytes", "NetReceiveQueueBytes" and
    // "NetSendQueueBytes" over them.
    static NetLimits FromSettings(const Vela::AppSettings& settings);
};

}  // namespace Core::Net
