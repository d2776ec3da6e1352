#pragma once
// The device's network interfaces and their unicast addresses, as the system lists them. A fact of
// the device like the others in Application.h: the program reads the system's list, tests inject
// their own (a phone with a mobile and a Wi-Fi interface, no network, IPv6 only). Any thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vela::Engine {

enum class AddressFamily { IPv4, IPv6 };

struct InterfaceAddress {
    std::string interfaceName;
    AddressFamily family = AddressFamily::IPv4;
    std::string address;  // the usual text form ("192.168.1.20", "fe80::1")
};

class NetworkInterfaces {
public:
    using Source = std::function<std::vector<InterfaceAddress>()>;

    // Every IPv4 and IPv6 address of every interface, in the system's order (the injected list
    // when one is set).
    static std::vector<InterfaceAddress> List();
    // Whether the system can open IPv6 sockets (the injected answer when one is set).
    static bool SupportsIPv6();

    // The system's own list (getifaddrs); empty when it cannot be read.
    static std::vector<InterfaceAddress> SystemList();

    // For tests: an empty source or nothing goes back to the system's answer.
    static void SetSource(Source source);
    static void SetIPv6Support(std::optional<bool> supported);
    static void Reset();
};

}  // namespace Vela::Engine
