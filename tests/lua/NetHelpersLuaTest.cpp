// The network helpers as scripts see them: the device address by family, the notification names
// and the pinned key.

#include <gmock/gmock.h>

#include "LuaFixture.h"
#include "engine/platform/NetworkInterfaces.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

class NetHelpersLuaTest : public LuaTest {
protected:
    // The interface source and the settings are static and outlive the fixture, so they are put
    // back here, where it also happens after a failed assertion.
    ~NetHelpersLuaTest() override {
        Engine::NetworkInterfaces::Reset();
        AppConst::UseSettings({});
    }
};

TEST_F(NetHelpersLuaTest, ScriptsReachTheHelpers) {
    // The mobile address is listed first, yet the script is expected to get the wlan0 one, so list
    // order alone does not decide.
    Engine::NetworkInterfaces::SetSource([] {
        return std::vector<Engine::InterfaceAddress>{{"rmnet0", Engine::AddressFamily::IPv4, "10.64.1.5"},
                                                     {"wlan0", Engine::AddressFamily::IPv4, "192.168.1.20"}};
    });
    Engine::NetworkInterfaces::SetIPv6Support(false);
    AppSettings settings;
    settings.pinnedPublicKey = "30818902818100AB";
    // The key is in place before the scripts start.
    AppConst::UseSettings(settings);
    Start();
    EXPECT_EQ(Eval("IPHelper.GetIP(ADDRESSFAM.IPv4)"), "192.168.1.20");
    EXPECT_EQ(Eval("IPHelper.GetIP(ADDRESSFAM.IPv6)"), "nil") << "no IPv6 on this device";
    // Joining the four names checks them all in one comparison.
    EXPECT_EQ(Eval("NotiConst.UPDATE_MESSAGE .. NotiConst.UPDATE_EXTRACT .. NotiConst.UPDATE_DOWNLOAD .. "
                   "NotiConst.UPDATE_PROGRESS"),
              "UpdateMessageUpdateExtractUpdateDownloadUpdateProgress");
    EXPECT_EQ(Eval("AcceptAllCertificatesSignedWithASpecificPublicKey.PUB_KEY"), "30818902818100AB");
    // Text that is no certificate gives false rather than a script error.
    EXPECT_EQ(
        Eval("AcceptAllCertificatesSignedWithASpecificPublicKey.ValidateCertificate('not a certificate')"),
        "false");
}

}  // namespace
}  // namespace Vela::Testing
