// The device address by family over injected interface lists, and over the real machine's.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "engine/platform/NetworkInterfaces.h"
#include "net/IPHelper.h"

namespace Vela {
namespace {

using Engine::AddressFamily;
using Engine::InterfaceAddress;
using Engine::NetworkInterfaces;

// Feeds made-up interface lists to the address lookup and compares its answer for each family,
// then does the same with the system's own list. The lists go in through static setters on
// NetworkInterfaces, which outlive a single test, so the fixture's destructor resets them even
// after a failed assertion. The second test relies on that, since it sets no source itself.
class IPHelperTest : public ::testing::Test {
protected:
    ~IPHelperTest() override { NetworkInterfaces::Reset(); }
};

TEST_F(IPHelperTest, TheLastAddressOfTheFamilyWins) {
    const std::vector<InterfaceAddress> phone = {
        {"lo", AddressFamily::IPv4, "127.0.0.1"},       {"rmnet0", AddressFamily::IPv4, "10.64.1.5"},
        {"rmnet0", AddressFamily::IPv6, "2001:db8::5"}, {"wlan0", AddressFamily::IPv4, "192.168.1.20"},
        {"wlan0", AddressFamily::IPv6, "fe80::1"},
    };
    const std::vector<InterfaceAddress> ipv6Only = {{"wlan0", AddressFamily::IPv6, "2001:db8::7"},
                                                    {"wlan0", AddressFamily::IPv6, "fe80::7"}};
    const struct Case {
        const char* name;
        std::vector<InterfaceAddress> list;
        bool ipv6Supported;
        // An empty string means that no address of the family was listed; nullopt means that IPv6
        // isn't supported, even though the list holds IPv6 entries.
        std::optional<std::string> ipv4, ipv6;
    } cases[] = {
        {"mobile and Wi-Fi", phone, true, "192.168.1.20", "fe80::1"},
        {"no network", {}, true, "", ""},
        {"IPv6 only", ipv6Only, true, "", "fe80::7"},
        {"no IPv6 support", phone, false, "192.168.1.20", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkInterfaces::SetSource([list = c.list] { return list; });
        NetworkInterfaces::SetIPv6Support(c.ipv6Supported);
        EXPECT_EQ(IPHelper::GetIP(ADDRESSFAM::IPv4), c.ipv4);
        EXPECT_EQ(IPHelper::GetIP(ADDRESSFAM::IPv6), c.ipv6);
    }
}

TEST_F(IPHelperTest, TheRealMachineGivesItsLastIPv4Address) {
    const auto list = NetworkInterfaces::SystemList();
    // Stays empty on a machine without IPv4, which matches the empty string GetIP gives then.
    std::string last;
    for (const auto& entry : list) {
        const int family = entry.family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
        unsigned char bytes[16];
        // inet_pton returns 1 only for valid text of the given family; 16 bytes hold the larger
        // IPv6 form.
        EXPECT_EQ(::inet_pton(family, entry.address.c_str(), bytes), 1)
            << entry.interfaceName << " " << entry.address;
        if (entry.family == AddressFamily::IPv4) last = entry.address;
    }
    EXPECT_EQ(IPHelper::GetIP(ADDRESSFAM::IPv4), last);
    EXPECT_EQ(static_cast<std::int32_t>(ADDRESSFAM::IPv4), 0);
    EXPECT_EQ(static_cast<std::int32_t>(ADDRESSFAM::IPv6), 1);
}

}  // namespace
}  // namespace Vela
