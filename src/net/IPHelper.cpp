/*
 * Scans the whole interface list without stopping at a match, each hit overwriting the one before,
 * after turning away IPv6 requests the device cannot serve.
 */
#include "net/IPHelper.h"

#include "engine/platform/NetworkInterfaces.h"

namespace Vela {

std::optional<std::string> IPHelper::GetIP(ADDRESSFAM Addfam) {
    using Engine::AddressFamily;
    using Engine::NetworkInterfaces;
    if (Addfam == ADDRESSFAM::IPv6 && !NetworkInterfaces::SupportsIPv6()) return std::nullopt;
    const AddressFamily wanted = Addfam == ADDRESSFAM::IPv6 ? AddressFamily::IPv6 : AddressFamily::IPv4;
    std::string output;
    for (const auto& entry : NetworkInterfaces::List())
        if (entry.family == wanted) output = entry.address;
    return output;
}

}  // namespace Vela
