#pragma once
// The store SDK's operations as the manager forwards them. `SDKBase` does nothing (builds without
// an SDK: the "None", "Outer" and "Oversea" channels); `SDKForAndroid` calls the game activity's
// Java methods by name through the phone bridge. Both are engine objects, so scripts can reach
// the chosen one through `SDKManager.sdkAPI`; the manager owns it.

#include <string>

#include "engine/core/Object.h"
#include "sdk/PhoneBridge.h"

namespace Vela {

class SDKBase : public Engine::Object {
public:
    static constexpr std::string_view kTypeName = "SDKBase";

    virtual void Init() {}
    virtual void Login() {}
    virtual void Relogin() {}
    virtual void SwitchAccount() {}
    virtual void LogOut() {}
    virtual int ChannelType() { return 0; }
    virtual bool Quit() { return false; }
    virtual void Pay(const std::string& data) { (void)data; }
    virtual void CheckSelfPermission() {}
    virtual void CallPlatformMethod(const std::string& method, const std::string& jsonData) {
        (void)method;
        (void)jsonData;
    }
    virtual bool OnBackPressed() { return false; }
};

class SDKForAndroid : public SDKBase {
public:
    static constexpr std::string_view kTypeName = "SDKForAndroid";

    // Takes the activity from the player class's "currentActivity"; without one (an error is
    // logged) every call does nothing, as a call on a null Java object would crash.
    SDKForAndroid();

    void Init() override;
    void Login() override;
    void Relogin() override;
    void SwitchAccount() override;
    void LogOut() override;
    int ChannelType() override;
    bool Quit() override;
    void Pay(const std::string& data) override;
    void CheckSelfPermission() override;
    void CallPlatformMethod(const std::string& method, const std::string& jsonData) override;
    // The activity handles the back key itself.
    bool OnBackPressed() override { return false; }

    Sdk::PhoneBridge::JavaObject androidJO = 0;

private:
    void CallActivity(const std::string& method, const std::optional<std::string>& argument = {});
};

}  // namespace Vela
