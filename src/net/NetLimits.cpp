/*
 * Builds the connection limits by laying the byte sizes that the settings supply over the built-in
 * defaults.
 */
#include "net/NetLimits.h"

#include "registry/AppSettings.h"

namespace Core::Net {

NetLimits NetLimits::FromSettings(const Vela::AppSettings& settings) {
    NetLimits limits;
    // Six bytes hold just the msgId and the protocol id, so a smaller setting leaves the 16 MiB
    // default.
    if (auto bytes = Vela::AppSettings::NetBytes(settings.netMaxFrameBytes); bytes && *bytes >= 6)
        limits.maxFrameBytes = static_cast<std::int32_t>(*bytes);
    if (auto bytes = Vela::AppSettings::NetBytes(settings.netReceiveQueueBytes)) limits.receiveQueueBytes = *bytes;
    if (auto bytes = Vela::AppSettings::NetBytes(settings.netSendQueueBytes)) limits.sendQueueBytes = *bytes;
    return limits;
}

}  // namespace Core::Net
