// The process-wide values that the scripts set on the main thread and the network threads read.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "registry/AppConst.h"
#include "registry/GuardedValue.h"

namespace Vela {
namespace {

TEST(GuardedValueTest, AReaderThreadSeesOnlyWholeValuesThatWereSet) {
    // Long enough that a string copied during a write would show a mix or a tear.
    const std::string first(4096, 'a'), second(8192, 'b');
    GuardedValue<std::string> value(first);
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (writing || reads == 0) {
            const std::string seen = value.Get();
            ++reads;
            if (seen != first && seen != second) ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) value.Set(i % 2 ? first : second);
    writing = false;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST(AppConstTest, TheServerAddressAndUserAreSafeToReadFromTheNetworkThread) {
    struct Endpoint {
        std::string address;
        int port;
    };
    const Endpoint endpoints[] = {{"10.0.0.1", 7001}, {"game-server-02.example.com", 7002}};
    std::atomic<bool> writing{true};
    std::atomic<int> unknown{0};
    std::thread network([&] {
        while (writing) {
            const std::string address = AppConst::SocketAddress.Get();
            const int port = AppConst::SocketPort;
            const std::string user = AppConst::UserId.Get();
            if (!address.empty() && address != endpoints[0].address && address != endpoints[1].address)
                ++unknown;
            if (port != 0 && port != endpoints[0].port && port != endpoints[1].port) ++unknown;
            if (!user.empty() && user != "player-1" && user != "player-2") ++unknown;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        const Endpoint& endpoint = endpoints[i % 2];
        AppConst::SocketAddress.Set(endpoint.address);
        AppConst::SocketPort = endpoint.port;
        AppConst::UserId.Set(i % 2 ? "player-2" : "player-1");
    }
    writing = false;
    network.join();
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(AppConst::SocketAddress.Get(), endpoints[1].address);
    EXPECT_EQ(AppConst::SocketPort, endpoints[1].port);
    EXPECT_EQ(AppConst::UserId.Get(), "player-2");

    AppConst::SocketAddress.Set({});
    AppConst::SocketPort = 0;
    AppConst::UserId.Set({});
}

}  // namespace
}  // namespace Vela
