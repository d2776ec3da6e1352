#pragma once
// The device's own IP address, as the game services put it into request URLs and signatures.

#include <cstdint>
#include <optional>
#include <string>

namespace Vela {

enum class ADDRESSFAM : std::int32_t { IPv4 = 0, IPv6 = 1 };

class IPHelper {
public:
    static constexpr std::string_view kTypeName = "IPHelper";

    // The last address of the family over every interface, in the order the device lists them;
    // the empty text when there is none; nothing for IPv6 on a device without IPv6.
    static std::optional<std::string> GetIP(ADDRESSFAM Addfam);
};

}  // namespace Vela
