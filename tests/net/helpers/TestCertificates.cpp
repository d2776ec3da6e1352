/*
 * Makes RSA certificates in memory with OpenSSL and serves one over HTTPS from a background
 * thread. MakeCertificate returns the certificate, the public key's hex and the private key's text
 * together, and the server loads the first and last of these into its TLS context. The server
 * binds in its constructor before the thread starts, so Url has the port as soon as construction
 * ends; the destructor stops the loop and joins the thread.
 */
#include "TestCertificates.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace Vela::Testing {
namespace {

std::string PrivateKeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the text is copied before BIO_free.
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

}  // namespace

TestCertificate MakeCertificate(int bits, int validDays) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(static_cast<unsigned>(bits)),
                                                            &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    if (!key || !certificate) throw std::runtime_error("OpenSSL could not make a key");
    // The field counts from zero: 2 means X.509 v3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    const long validSeconds = static_cast<long>(validDays) * 86400;
    // With -10 days the end is 10 days ago, and doubling puts the start 20 days ago, so the start
    // stays before the end; with 30 the certificate starts now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validSeconds < 0 ? 2 * validSeconds : 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validSeconds);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // An issuer equal to the subject, signed with the certificate's own key, makes it self-signed.
    // Signing comes last because the signature covers the fields set above.
    X509_set_issuer_name(certificate.get(), name);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0)
        throw std::runtime_error("signing failed");

    TestCertificate made;
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, and the caller has to free it.
    const int derLength = i2d_X509(certificate.get(), &der);
    made.der.assign(der, der + derLength);
    OPENSSL_free(der);
    unsigned char* keyDer = nullptr;
    const int keyLength = i2d_PublicKey(key.get(), &keyDer);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < keyLength; ++i) {
        made.keyHex += kDigits[keyDer[i] >> 4];
        made.keyHex += kDigits[keyDer[i] & 0x0F];
    }
    OPENSSL_free(keyDer);
    made.privateKeyPem = PrivateKeyPem(key.get());
    return made;
}

TestHttpsServer::TestHttpsServer(const TestCertificate& certificate) {
    m_server = std::make_unique<httplib::SSLServer>([&certificate](SSL_CTX& context) {
        // A 1024-bit key is below OpenSSL's default security level; the pinned keys are that size.
        SSL_CTX_set_security_level(&context, 0);
        // d2i_X509 moves the pointer it is given, so it gets a local one.
        const unsigned char* der = certificate.der.data();
        std::unique_ptr<X509, decltype(&X509_free)> x509(
            d2i_X509(nullptr, &der, static_cast<long>(certificate.der.size())), &X509_free);
        BIO* bio = BIO_new_mem_buf(certificate.privateKeyPem.data(),
                                   static_cast<int>(certificate.privateKeyPem.size()));
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr), &EVP_PKEY_free);
        BIO_free(bio);
        // The context takes its own references, so both smart pointers can release theirs; a false
        // result makes is_valid fail below.
        return x509 && key && SSL_CTX_use_certificate(&context, x509.get()) == 1 &&
               SSL_CTX_use_PrivateKey(&context, key.get()) == 1;
    });
    if (!m_server->is_valid()) throw std::runtime_error("the HTTPS server could not load its certificate");
    m_server->Get("/pinned", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("pinned body", "text/plain");
    });
    // Bound and listening here: connections wait in the backlog until the loop accepts them.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the HTTPS server could not listen");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

TestHttpsServer::~TestHttpsServer() {
    // A stop before the accept loop began would be lost, and the loop would run on.
    while (!m_server->is_running()) std::this_thread::yield();
    m_server->stop();
    m_thread.join();
}

std::string TestHttpsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace Vela::Testing
