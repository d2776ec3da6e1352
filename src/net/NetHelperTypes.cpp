/*
 * Publishes the address lookup, the notification names and the certificate check to scripts
 * through one registration call, with small lambdas that convert between script values and the C++
 * types.
 */
#include "net/NetHelperTypes.h"

#include "engine/core/FieldValue.h"
#include "engine/core/TypeRegistry.h"
#include "net/AcceptAllCertificatesSignedWithASpecificPublicKey.h"
#include "net/IPHelper.h"
#include "net/NotiConst.h"

namespace Vela {

void RegisterNetHelperTypes(Engine::TypeRegistry& registry) {
    registry.AddEnum<ADDRESSFAM>("ADDRESSFAM")
        .Value("IPv4", ADDRESSFAM::IPv4)
        .Value("IPv6", ADDRESSFAM::IPv6);
    // Scripts get nil where there is no address family support.
    registry.AddStatic<IPHelper>().Static("GetIP", [](ADDRESSFAM family) {
        auto ip = IPHelper::GetIP(family);
        return ip ? Engine::FieldValue(std::move(*ip)) : Engine::FieldValue();
    });

    // The returned lambda keeps only a view, which stays valid because the NotiConst texts are
    // literals with static storage; a view of a temporary string would dangle once registration
    // returns.
    auto text = [](std::string_view value) { return [value] { return std::string(value); }; };
    registry.AddStatic<NotiConst>()
        .StaticProperty("UPDATE_MESSAGE", text(NotiConst::UPDATE_MESSAGE))
        .StaticProperty("UPDATE_EXTRACT", text(NotiConst::UPDATE_EXTRACT))
        .StaticProperty("UPDATE_DOWNLOAD", text(NotiConst::UPDATE_DOWNLOAD))
        .StaticProperty("UPDATE_PROGRESS", text(NotiConst::UPDATE_PROGRESS));

    using Pinning = AcceptAllCertificatesSignedWithASpecificPublicKey;
    // A script hands the certificate over as a string of its DER bytes.
    registry.AddStatic<Pinning>()
        .StaticProperty("PUB_KEY", [] { return Pinning::PUB_KEY(); })
        .Static("ValidateCertificate", [](std::string_view certificateData) {
            // The span borrows the script string's bytes for this call. Its length comes from the
            // view, because DER data may contain zero bytes.
            return Pinning::ValidateCertificate(std::span(
                reinterpret_cast<const unsigned char*>(certificateData.data()), certificateData.size()));
        });
}

}  // namespace Vela
