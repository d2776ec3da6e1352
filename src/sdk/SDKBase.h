#pragma once
// The store SDK's operations as the manager forwards them: `SDKBase` does nothing (builds without
// an SDK: the "None", "Outer" and "Oversea" channels), `SDKForAndroid` calls the phone through the
// phone bridge by the Java method's name. Only the platform-method call exists so far; the login
// and payment operations come with the rest of the bridge.

#include <string>

namespace Vela {

class SDKBase {
public:
    virtual ~SDKBase() = default;
    virtual void CallPlatformMethod(const std::string& method, const std::string& jsonData) {
        (void)method;
        (void)jsonData;
    }
};

class SDKForAndroid : public SDKBase {
public:
    void CallPlatformMethod(const std::string& method, const std::string& jsonData) override;
};

}  // namespace Vela
