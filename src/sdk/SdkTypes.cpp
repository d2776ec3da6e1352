/*
 * Binds the store SDK classes and the bridge manager to names that scripts can look up. Each
 * string is the public name and each member pointer the C++ side of it, so a C++ member can be
 * renamed freely while a changed string breaks its callers. Nothing runs at registration beyond
 * filling the registry; calls made later go straight to the bound members.
 */
#include "sdk/SdkTypes.h"

#include "engine/core/TypeRegistry.h"
#include "sdk/SDKManager.h"

namespace Vela {

void RegisterSdkTypes(Engine::TypeRegistry& registry) {
    // The methods are bound once, on the base class. A pointer to a virtual member still
    // dispatches on the object's real class.
    registry.Add<SDKBase, Engine::Object>()
        .Method("Init", &SDKBase::Init)
        .Method("Login", &SDKBase::Login)
        .Method("Relogin", &SDKBase::Relogin)
        .Method("SwitchAccount", &SDKBase::SwitchAccount)
        .Method("LogOut", &SDKBase::LogOut)
        .Method("ChannelType", &SDKBase::ChannelType)
        .Method("Quit", &SDKBase::Quit)
        .Method("Pay", &SDKBase::Pay)
        .Method("CheckSelfPermission", &SDKBase::CheckSelfPermission)
        .Method("CallPlatformMethod", &SDKBase::CallPlatformMethod)
        .Method("OnBackPressed", &SDKBase::OnBackPressed);
    // Adds no names of its own; it is registered with SDKBase as its parent.
    registry.Add<SDKForAndroid, SDKBase>();

    // `sdkAPI` has a getter and no setter, because the manager owns the SDK. A script that calls
    // `sdkAPI.Login()` reaches the SDK directly and skips the manager's log line. The codes go
    // through small getters, so their numbers stay in the header alone. `PlatformCallBack` is
    // bound as well, so a script can feed in an answer by the same entry the simulated SDK uses.
    registry.Add<SDKManager, Base>()
        .Property("sdkAPI", &SDKManager::SdkApi)
        .Field("isInitSuccess", &SDKManager::isInitSuccess)
        .Field("isLogin", &SDKManager::isLogin)
        .Field("Token", &SDKManager::Token)
        .Field("Account", &SDKManager::Account)
        .Field("timestamp", &SDKManager::timestamp)
        .Field("UseId", &SDKManager::UseId)
        .Field("GameId", &SDKManager::GameId)
        .Field("PartnerId", &SDKManager::PartnerId)
        .Field("ChannelId", &SDKManager::ChannelId)
        .Field("ServiceFlag", &SDKManager::ServiceFlag)
        .Field("m_HasSdk", &SDKManager::m_HasSdk)
        .StaticProperty("CODE_INIT_SUCCESS", [] { return SDKManager::CODE_INIT_SUCCESS; })
        .StaticProperty("CODE_INIT_FAILURE", [] { return SDKManager::CODE_INIT_FAILURE; })
        .StaticProperty("CODE_LOGIN_SUCCESS", [] { return SDKManager::CODE_LOGIN_SUCCESS; })
        .StaticProperty("CODE_LOGIN_FAILURE", [] { return SDKManager::CODE_LOGIN_FAILURE; })
        .StaticProperty("CODE_SWITCH_ACCOUNT_SUCCESS", [] { return SDKManager::CODE_SWITCH_ACCOUNT_SUCCESS; })
        .StaticProperty("CODE_SWITCH_ACCOUNT_FAILURE", [] { return SDKManager::CODE_SWITCH_ACCOUNT_FAILURE; })
        .StaticProperty("CODE_LOGOUT_SUCCESS", [] { return SDKManager::CODE_LOGOUT_SUCCESS; })
        .StaticProperty("CODE_LOGOUT_FAILURE", [] { return SDKManager::CODE_LOGOUT_FAILURE; })
        .StaticProperty("CODE_PAY_SUCCESS", [] { return SDKManager::CODE_PAY_SUCCESS; })
        .StaticProperty("CODE_PAY_FAILURE", [] { return SDKManager::CODE_PAY_FAILURE; })
        .StaticProperty("CODE_SERVICEFLAG", [] { return SDKManager::CODE_SERVICEFLAG; })
        .Static("NotSdk", &SDKManager::NotSdk)
        .Static("GetSDKName", &SDKManager::GetSDKName)
        .Static("CheckCallPlatformMethod", &SDKManager::CheckCallPlatformMethod)
        .Method("InitHasSdk", &SDKManager::InitHasSdk)
        .Method("HasSdk", &SDKManager::HasSdk)
        .Method("IsInnerPlatform", &SDKManager::IsInnerPlatform)
        .Method("Init", &SDKManager::Init)
        .Method("Login", &SDKManager::Login)
        .Method("Relogin", &SDKManager::Relogin)
        .Method("SwitchAccount", &SDKManager::SwitchAccount)
        .Method("LogOut", &SDKManager::LogOut)
        .Method("Quit", &SDKManager::Quit)
        .Method("OnBackPressed", &SDKManager::OnBackPressed)
        .Method("ChannelType", &SDKManager::ChannelType)
        .Method("Pay", &SDKManager::Pay)
        .Method("CheckSelfPermission", &SDKManager::CheckSelfPermission)
        .Method("CallPlatformMethod", &SDKManager::CallPlatformMethod)
        .Method("PlatformCallBack", &SDKManager::PlatformCallBack);
}

}  // namespace Vela
