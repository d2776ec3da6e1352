#pragma once
// Bridge to the phone's store and platform SDK. Registered at boot under "SDKManager". Builds of
// the channels without an SDK ("None", "Outer", "Oversea") forward to an SDK that does nothing.

#include <memory>
#include <string>

#include "registry/Base.h"
#include "sdk/SDKBase.h"

namespace Vela {

class SDKManager : public Base {
public:
    static constexpr std::string_view kTypeName = "SDKManager";

    void OnCreate() override;

    // True for the channels built without an SDK (the channel code, case ignored).
    static bool NotSdk();
    // Logs the method and its data, then forwards them to the SDK.
    void CallPlatformMethod(const std::string& method, const std::string& jsonData);
    // `CallPlatformMethod` on the manager registered under "SDKManager"; nothing without one.
    static void CheckCallPlatformMethod(const std::string& funcName, const std::string& args);

private:
    std::unique_ptr<SDKBase> sdkAPI = std::make_unique<SDKBase>();
};

}  // namespace Vela
