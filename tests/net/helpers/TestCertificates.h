#pragma once
// RSA keys and X.509 certificates made at run time for the pinning tests, and a local HTTPS server
// (cpp-httplib) that presents one of them.

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace Vela::Testing {

struct TestCertificate {
    std::vector<unsigned char> der;  // the certificate
    std::string keyHex;              // upper-case hex of the key's RSAPublicKey DER
    std::string privateKeyPem;
};

// A self-signed certificate for "127.0.0.1" over a new RSA key of `bits`; `validDays` may be
// negative (already expired).
TestCertificate MakeCertificate(int bits, int validDays = 30);

// Serves "/pinned" ("pinned body") over HTTPS on 127.0.0.1 with `certificate`.
class TestHttpsServer {
public:
    explicit TestHttpsServer(const TestCertificate& certificate);
    ~TestHttpsServer();
    std::string Url(const std::string& path) const;

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace Vela::Testing
