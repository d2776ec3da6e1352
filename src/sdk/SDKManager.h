#pragma once
// The client's one bridge to the phone's store SDK (login, payment, account switching, logout).
// Registered at boot under "SDKManager". Scripts start SDK operations here; the manager forwards
// them to the SDK chosen on creation, and the phone answers later, on the main thread, with a JSON
// text passed to `PlatformCallBack`, which stores what it says in the fields below and calls the
// matching function of the script table "LoginCtrl". Builds of the channels without an SDK
// ("None", "Outer", "Oversea") forward to an SDK that does nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "registry/Base.h"
#include "sdk/SDKBase.h"

namespace Vela {

class SDKManager : public Base {
public:
    static constexpr std::string_view kTypeName = "SDKManager";

    // Answer codes of the phone side.
    static constexpr std::int32_t CODE_INIT_SUCCESS = 1;
    static constexpr std::int32_t CODE_INIT_FAILURE = 2;
    static constexpr std::int32_t CODE_LOGIN_SUCCESS = 3;
    static constexpr std::int32_t CODE_LOGIN_FAILURE = 4;
    static constexpr std::int32_t CODE_SWITCH_ACCOUNT_SUCCESS = 5;
    static constexpr std::int32_t CODE_SWITCH_ACCOUNT_FAILURE = 6;
    static constexpr std::int32_t CODE_LOGOUT_SUCCESS = 7;
    static constexpr std::int32_t CODE_LOGOUT_FAILURE = 8;
    static constexpr std::int32_t CODE_PAY_SUCCESS = 9;
    static constexpr std::int32_t CODE_PAY_FAILURE = 10;
    static constexpr std::int32_t CODE_SERVICEFLAG = 14;

    // Logs the type name and chooses the SDK, once for the component's life.
    void OnCreate() override;

    // True for the channels built without an SDK (the channel code, case ignored).
    static bool NotSdk();
    // "内网" for the channel "none", "发布" for "outer" (case ignored), else empty.
    static std::string GetSDKName(const std::string& cn);
    // The build has an SDK when it has a channel code.
    void InitHasSdk();
    bool HasSdk();
    bool IsInnerPlatform() const { return false; }

    // Each logs "SDKManager <name>()" and forwards to the SDK.
    void Init();
    void Login();
    void Relogin();
    void SwitchAccount();
    void LogOut();
    bool Quit();
    bool OnBackPressed();
    int ChannelType();
    void Pay(const std::string& data);
    void CheckSelfPermission();
    // Logs the method and its data, then forwards them to the SDK.
    void CallPlatformMethod(const std::string& method, const std::string& jsonData);
    // `CallPlatformMethod` on the manager registered under "SDKManager"; nothing without one.
    static void CheckCallPlatformMethod(const std::string& funcName, const std::string& args);

    // An answer of the phone side: logged, decoded, stored, and handed to "LoginCtrl". An answer
    // that does not decode, or whose code is not a decimal number, changes nothing.
    void PlatformCallBack(const std::string& jsonData);

    // The SDK in use (scripts read it as `sdkAPI`).
    Engine::Ref<SDKBase> SdkApi() const { return Engine::Ref<SDKBase>(sdkAPI.get()); }

    bool isInitSuccess = false;
    bool isLogin = false;
    std::string Token;
    std::string Account;
    std::string timestamp;  // kept for the scripts
    std::string UseId;
    std::string GameId;
    std::string PartnerId;
    std::string ChannelId;  // the channel type the phone reports, in decimal
    std::string ServiceFlag = "0";
    bool m_HasSdk = false;

private:
    // Calls LoginCtrl.<function> of the scripts.
    void CallLoginCtrl(std::string_view function);

    std::unique_ptr<SDKBase> sdkAPI;
};

}  // namespace Vela
