/*
 * Answers questions about the device's addresses and IPv6 support, either from injected values or
 * from the system. List and SupportsIPv6 look for an injected answer under the mutex and ask the
 * system only when there is none. The setters and Reset change those shared answers under the same
 * mutex.
 */
#include "engine/platform/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace Vela::Engine {
namespace {

// Guards the injected answers; the system's list is read without it.
struct Injected {
    std::mutex mutex;
    NetworkInterfaces::Source source;
    std::optional<bool> ipv6;
};

Injected& State() {
    static Injected state;
    return state;
}

}  // namespace

std::vector<InterfaceAddress> NetworkInterfaces::List() {
    NetworkInterfaces::Source source;
    {
        // The source is copied under the lock and called after its release, so a source that
        // itself calls into this class does not deadlock, and a slow one blocks nobody.
        std::lock_guard lock(State().mutex);
        source = State().source;
    }
    return source ? source() : SystemList();
}

bool NetworkInterfaces::SupportsIPv6() {
    {
        std::lock_guard lock(State().mutex);
        if (State().ipv6) return *State().ipv6;
    }
    // Creating a datagram socket sends nothing. Success shows that the system offers IPv6 sockets,
    // not that an IPv6 network is reachable.
    const int probe = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

std::vector<InterfaceAddress> NetworkInterfaces::SystemList() {
    std::vector<InterfaceAddress> list;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is checked before
        // its family is read.
        if (!entry->ifa_addr) continue;
        // Sized for the longest IPv6 text, which also leaves room for any IPv4 one.
        char text[INET6_ADDRSTRLEN] = {};
        InterfaceAddress item;
        item.interfaceName = entry->ifa_name ? entry->ifa_name : "";
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (!::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text)) continue;
            item.family = AddressFamily::IPv4;
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* ip = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (!::inet_ntop(AF_INET6, &ip->sin6_addr, text, sizeof text)) continue;
            item.family = AddressFamily::IPv6;
        } else {
            continue;  // link-layer entries carry no IP address
        }
        // inet_ntop writes the bare address, so a link-local one carries no "%interface" suffix;
        // interfaceName tells which interface it belongs to.
        item.address = text;
        list.push_back(std::move(item));
    }
    ::freeifaddrs(all);
    return list;
}

void NetworkInterfaces::SetSource(Source source) {
    std::lock_guard lock(State().mutex);
    State().source = std::move(source);
}

// An injected false is still an answer; only nullopt lets SupportsIPv6 probe the system again.
void NetworkInterfaces::SetIPv6Support(std::optional<bool> supported) {
    std::lock_guard lock(State().mutex);
    State().ipv6 = supported;
}

void NetworkInterfaces::Reset() {
    std::lock_guard lock(State().mutex);
    State().source = nullptr;
    State().ipv6.reset();
}

}  // namespace Vela::Engine
