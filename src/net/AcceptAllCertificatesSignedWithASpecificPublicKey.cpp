/*
 * Compares a server certificate's public key, as upper-case hex, with the pinned key from the
 * settings. `AsCertificateCheck` wraps `ValidateCertificate`, which reads the pin anew on each
 * call and lets `PublicKeyHex` extract the key.
 */
#include "net/AcceptAllCertificatesSignedWithASpecificPublicKey.h"

#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "registry/AppConst.h"

namespace Vela {

const std::string& AcceptAllCertificatesSignedWithASpecificPublicKey::PUB_KEY() {
    return AppConst::CurrentSettings().pinnedPublicKey;
}

std::string AcceptAllCertificatesSignedWithASpecificPublicKey::PublicKeyHex(
    std::span<const unsigned char> certificateData) {
    // `d2i_X509` takes its length as a long, hence the upper bound.
    if (certificateData.empty() || certificateData.size() > static_cast<std::size_t>(LONG_MAX)) return {};
    // `d2i_X509` advances the pointer it is given, so it gets a copy.
    const unsigned char* cursor = certificateData.data();
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(certificateData.size())), &X509_free);
    if (!certificate) return {};
    const unsigned char* key = nullptr;
    int length = 0;
    // `key` points into the certificate's own memory and is not freed here; `certificate` must
    // outlive the loop below.
    if (X509_PUBKEY_get0_param(nullptr, &key, &length, nullptr, X509_get_X509_PUBKEY(certificate.get())) !=
            1 ||
        !key || length <= 0)
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        hex += kDigits[key[i] >> 4];
        hex += kDigits[key[i] & 0x0F];
    }
    return hex;
}

bool AcceptAllCertificatesSignedWithASpecificPublicKey::ValidateCertificate(
    std::span<const unsigned char> certificateData) {
    const std::string& pinned = PUB_KEY();
    // Needed because `PublicKeyHex` returns an empty text on failure, which would equal an empty
    // pin.
    if (pinned.empty()) return false;
    return PublicKeyHex(certificateData) == pinned;
}

Engine::CertificateCheck AcceptAllCertificatesSignedWithASpecificPublicKey::AsCertificateCheck() {
    return [](std::span<const unsigned char> der) { return ValidateCertificate(der); };
}

}  // namespace Vela
