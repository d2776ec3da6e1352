#pragma once
// Certificate pinning for HTTPS requests: a server certificate is accepted exactly when its public
// key equals the pinned one; the chain, the dates and the host name are not looked at. Nothing
// installs it by itself: a request that wants it sets `AsCertificateCheck()` in its options.

#include <span>
#include <string>
#include <string_view>

#include "engine/web/WebRequest.h"

namespace Vela {

class AcceptAllCertificatesSignedWithASpecificPublicKey {
public:
    static constexpr std::string_view kTypeName = "AcceptAllCertificatesSignedWithASpecificPublicKey";

    // The pinned key: upper-case hex of the key's DER structure (for RSA the modulus and the
    // exponent, 280 digits for 1024 bits), from the "PinnedPublicKey" setting.
    static const std::string& PUB_KEY();

    // Parses the DER certificate and compares its key with `PUB_KEY`; false for anything that is
    // no certificate, and while no key is pinned.
    static bool ValidateCertificate(std::span<const unsigned char> certificateData);
    // The certificate's public key as upper-case hex (the content of its key bit string); empty
    // when the bytes are no certificate.
    static std::string PublicKeyHex(std::span<const unsigned char> certificateData);

    // `ValidateCertificate` as the certificate check of an engine web request.
    static Engine::CertificateCheck AsCertificateCheck();
};

}  // namespace Vela
