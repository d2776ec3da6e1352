// Certificate pinning: the key of a certificate made at run time, the comparison with the pinned
// key (nothing else counts), and HTTPS requests of the engine that use it as their certificate
// check against a local HTTPS server.

#include <gmock/gmock.h>

#include "TestCertificates.h"
#include "engine/core/Engine.h"
#include "engine/web/WebRequests.h"
#include "net/AcceptAllCertificatesSignedWithASpecificPublicKey.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Pinning = AcceptAllCertificatesSignedWithASpecificPublicKey;
using ::testing::HasSubstr;

class CertificatePinningTest : public ::testing::Test {
protected:
    ~CertificatePinningTest() override { AppConst::UseSettings({}); }
    static void Pin(const std::string& key) {
        AppSettings settings;
        settings.pinnedPublicKey = key;
        AppConst::UseSettings(settings);
    }
    static Engine::WebRequestOptions Pinned() {
        Engine::WebRequestOptions options;
        options.certificateCheck = Pinning::AsCertificateCheck();
        return options;
    }
    // Both certificates are self-signed for 127.0.0.1: the standard validation refuses them.
    TestCertificate pinned = MakeCertificate(1024);
    TestCertificate other = MakeCertificate(1024);
};

TEST_F(CertificatePinningTest, TheKeyIsTheRsaPublicKeyDerInUpperCaseHex) {
    const std::string hex = Pinning::PublicKeyHex(pinned.der);
    EXPECT_EQ(hex.size(), 280u);
    EXPECT_EQ(hex, pinned.keyHex);
    EXPECT_EQ(hex.substr(0, 8), "30818902") << "SEQUENCE { INTEGER modulus, INTEGER exponent }";
    EXPECT_EQ(hex.substr(hex.size() - 10), "0203010001") << "the exponent 65537";
}

TEST_F(CertificatePinningTest, OnlyACertificateWithThePinnedKeyPasses) {
    const TestCertificate expired = MakeCertificate(1024, -10);
    Pin(pinned.keyHex);
    EXPECT_TRUE(Pinning::ValidateCertificate(pinned.der));
    EXPECT_FALSE(Pinning::ValidateCertificate(other.der))
        << "another key, otherwise the same kind of certificate";
    std::vector<unsigned char> cut(pinned.der.begin(), pinned.der.begin() + pinned.der.size() / 2);
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } broken[] = {{"empty", {}}, {"cut short", cut}, {"garbage", {0x30, 0x82, 0xff, 0xff, 0x01}}};
    for (const auto& b : broken) EXPECT_FALSE(Pinning::ValidateCertificate(b.bytes)) << b.name;

    // Dates are not looked at: an expired certificate passes when its key is the pinned one.
    Pin(expired.keyHex);
    EXPECT_TRUE(Pinning::ValidateCertificate(expired.der));
    Pin("");
    EXPECT_FALSE(Pinning::ValidateCertificate(pinned.der)) << "nothing pinned, nothing passes";
}

TEST_F(CertificatePinningTest, HttpsRequestsCheckThePinnedKeyInsteadOfTheChain) {
    TestHttpsServer server(pinned);
    const std::string url = server.Url("/pinned");

    const auto standard = Engine::WebRequest::Fetch(url);
    EXPECT_FALSE(standard.Ok()) << "a self-signed certificate fails the standard validation";

    Pin(pinned.keyHex);
    const auto accepted = Engine::WebRequest::Fetch(url, Pinned());
    ASSERT_TRUE(accepted.Ok()) << accepted.error;
    EXPECT_EQ(accepted.body, "pinned body");

    Pin(other.keyHex);
    const auto refused = Engine::WebRequest::Fetch(url, Pinned());
    EXPECT_FALSE(refused.Ok());
    EXPECT_THAT(refused.error, HasSubstr(url));

    // The same through the engine's per-frame requests.
    Pin(pinned.keyHex);
    Engine::Engine engine;
    auto request = engine.Web().Get(url, {}, Pinned());
    for (int i = 0; i < 3000 && !request->IsDone(); ++i) {
        engine.Web().WaitForActivity(std::chrono::milliseconds(20));
        engine.Step();
    }
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Text(), "pinned body");
}

}  // namespace
}  // namespace Vela::Testing
