#include "engine/web/CertificateCheck.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace Vela::Engine {
namespace {

int CheckIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Replaces OpenSSL's whole chain verification: only the leaf certificate is looked at.
int VerifyLeaf(X509_STORE_CTX* store, void* data) {
    const auto* check = static_cast<const CertificateCheck*>(data);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (!check || !leaf) return 0;
    unsigned char* der = nullptr;
    const int length = i2d_X509(leaf, &der);
    if (length <= 0) return 0;
    const bool accepted = (*check)(std::span<const unsigned char>(der, static_cast<std::size_t>(length)));
    OPENSSL_free(der);
    X509_STORE_CTX_set_error(store, accepted ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
    return accepted ? 1 : 0;
}

CURLcode OnSslContext(CURL*, void* context, void* data) {
    auto* ssl = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(ssl, CheckIndex(), data);
    // Peer verification on, so a refusal ends the handshake; the chain is then the check's alone.
    SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ssl, &VerifyLeaf, data);
    return CURLE_OK;
}

}  // namespace

bool UseCertificateCheck(CURL* easy, const CertificateCheck& check) {
    // Only a back end that runs the check may switch the standard verification off.
    if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext) != CURLE_OK) return false;
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<CertificateCheck*>(&check));
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    return true;
}

}  // namespace Vela::Engine
