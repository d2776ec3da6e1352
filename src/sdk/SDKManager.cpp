/*
 * Connects the game's scripts with the store SDK in both directions. Outgoing requests are logged
 * and passed to `sdkAPI`, which `OnCreate` chooses by channel and which must exist before they are
 * called. Answers come back as JSON text in `PlatformCallBack`, which decodes them, updates the
 * login and channel fields and, for most codes, calls a `LoginCtrl` script function. A request
 * such as `Login` thus returns without an outcome, and the fields change when the matching answer
 * arrives.
 */
#include "sdk/SDKManager.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"
#include "lua/LuaManager.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "sdk/SDKData.h"

namespace Vela {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Taking `unsigned char` keeps bytes above 127 valid for `tolower`, which is undefined for
    // negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

template <class T>
std::unique_ptr<SDKBase> MakeSdk() {
    auto sdk = std::make_unique<T>();
    // Records the concrete type T under the object's id, since the caller receives just an
    // `SDKBase` pointer.
    Engine::ObjectTable::Instance().SetType(sdk->Id(), Engine::TypeOf<T>());
    return sdk;
}

// Answers are short; the bound only keeps a broken one from flooding the log.
constexpr std::size_t kShownAnswerBytes = 4096;

const std::string kName = std::string(SDKManager::kTypeName);

}  // namespace

void SDKManager::OnCreate() {
    Engine::Log::Info(kName);
    // Channels without an SDK get the base class, whose methods do nothing, so the forwarding
    // methods need no null check after this.
    if (NotSdk()) sdkAPI = MakeSdk<SDKBase>();
    else sdkAPI = MakeSdk<SDKForAndroid>();
}

bool SDKManager::NotSdk() { return AppSettings::IsChannelWithoutSdk(AppConst::ChannelName()); }

// The channel is compared without regard to case, so "None" and "none" give the same name;
// channels other than these two give an empty one.
std::string SDKManager::GetSDKName(const std::string& cn) {
    const std::string channel = Lower(cn);
    if (channel == "none") return "内网";
    if (channel == "outer") return "发布";
    return {};
}

void SDKManager::InitHasSdk() {
    Engine::Log::Info(kName + " InitHasSdk()");
    m_HasSdk = !AppConst::ChannelName().empty();
}

bool SDKManager::HasSdk() {
    Engine::Log::Info(std::string("SDKManager::HasSdk: ") + (m_HasSdk ? "True" : "False"));
    return m_HasSdk;
}

void SDKManager::Init() {
    Engine::Log::Info(kName + " Init()");
    sdkAPI->Init();
}

void SDKManager::Login() {
    Engine::Log::Info(kName + " Login()");
    sdkAPI->Login();
}

void SDKManager::Relogin() {
    Engine::Log::Info(kName + " Relogin()");
    sdkAPI->Relogin();
}

void SDKManager::SwitchAccount() {
    Engine::Log::Info(kName + " SwitchAccount()");
    sdkAPI->SwitchAccount();
}

void SDKManager::LogOut() {
    Engine::Log::Info(kName + " LogOut()");
    sdkAPI->LogOut();
}

bool SDKManager::Quit() {
    Engine::Log::Info(kName + " Quit()");
    return sdkAPI->Quit();
}

bool SDKManager::OnBackPressed() {
    Engine::Log::Info(kName + " OnBackPressed()");
    return sdkAPI->OnBackPressed();
}

int SDKManager::ChannelType() {
    Engine::Log::Info(kName + " ChannelType()");
    return sdkAPI->ChannelType();
}

void SDKManager::Pay(const std::string& data) {
    Engine::Log::Info(kName + " Pay() data = " + Engine::EscapeForLog(data, kShownAnswerBytes));
    sdkAPI->Pay(data);
}

void SDKManager::CheckSelfPermission() {
    Engine::Log::Info(" 【 SDKManager 】  CheckSelfPermission()");
    sdkAPI->CheckSelfPermission();
}

void SDKManager::CallPlatformMethod(const std::string& method, const std::string& jsonData) {
    Engine::Log::Info("CallPlatformMethod " + Engine::EscapeForLog(method) + " " + Engine::EscapeForLog(jsonData));
    sdkAPI->CallPlatformMethod(method, jsonData);
}

// Reaches the manager through the facade; when the facade has none, the call is dropped.
void SDKManager::CheckCallPlatformMethod(const std::string& funcName, const std::string& args) {
    if (Engine::Ref<SDKManager> manager = AppFacade::Instance().GetManager<SDKManager>(ManagerName::SDK))
        manager->CallPlatformMethod(funcName, args);
}

void SDKManager::CallLoginCtrl(std::string_view function) {
    // The full script name is put together here: "FunLoginSuccess" calls
    // `LoginCtrl.FunLoginSuccess`. Without a Lua manager nothing is called.
    if (Engine::Ref<Qorvn::LuaManager> lua = LuaManager()) lua->CallFunction("LoginCtrl." + std::string(function));
}

void SDKManager::PlatformCallBack(const std::string& jsonData) {
    // The login token is a credential: the log shows the answer without it.
    const std::string shown = Engine::EscapeForLog(SDKData::WithoutToken(jsonData), kShownAnswerBytes);
    Engine::Log::Info("jsonData：" + shown);
    if (jsonData.empty()) {
        Engine::Log::Error("PlatformCallBackJsonData为空");
        return;
    }
    Engine::Log::Warning(shown);

    std::string problem;
    // Each failure from here to the switch returns early, so a malformed answer changes no field
    // and reaches no script.
    const std::optional<SDKData> data = SDKData::Decode(jsonData, problem);
    if (!data) {
        Engine::Log::Error("PlatformCallBack: the answer is not an SDK answer: " + problem);
        return;
    }
    // The code arrives as text; the bounds make sure that it fits the 32-bit range before it is
    // compared with the `CODE_*` values.
    const auto code = Engine::ParseDecimalInteger(data->code, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
    if (!code) {
        Engine::Log::Error("PlatformCallBack: code: " + code.Error());
        return;
    }

    // Where a case both sets fields and calls a script function, the fields come first, so the
    // script sees the new state.
    switch (*code) {
        case CODE_INIT_SUCCESS:
            Engine::Log::Warning("SDK初始化成功");
            isInitSuccess = true;
            GameId = data->game_id;
            PartnerId = data->partner_id;
            // Asks the SDK rather than using the answer's `channel_id`; with the base class this
            // gives "0".
            ChannelId = std::to_string(ChannelType());
            Engine::Log::Warning("ChannelType = " + ChannelId);
            CallLoginCtrl("FunInitSuccess");
            break;
        case CODE_INIT_FAILURE:
            Engine::Log::Warning("SDK初始化失败");
            isInitSuccess = false;
            CallLoginCtrl("FunInitFailure");
            break;
        case CODE_LOGIN_SUCCESS:
            UseId = data->userid;
            Token = data->token;
            Account = data->account;
            // An answer without an account name falls back to the user id: userid "42" with no
            // account gives `Account` "42".
            if (Account.empty()) {
                Engine::Log::Warning("登录成功 Account ==  || Account.Equals(string.Empty) Account = " +
                                     Engine::EscapeForLog(data->userid));
                Account = data->userid;
            }
            isLogin = true;
            Engine::Log::Warning("登录成功");
            CallLoginCtrl("FunLoginSuccess");
            break;
        // A failed login leaves `isLogin` and the stored identity untouched and just tells the
        // script.
        case CODE_LOGIN_FAILURE:
            Engine::Log::Warning("登录失败");
            CallLoginCtrl("FunLoginFailure");
            break;
        case CODE_SWITCH_ACCOUNT_SUCCESS:
            Engine::Log::Warning("切换账号成功");
            UseId = data->userid;
            Token = data->token;
            Account = data->account;
            ChannelId = std::to_string(ChannelType());
            // The new account is not logged in yet: the scripts log in again.
            isLogin = false;
            CallLoginCtrl("FunSwitchAccountSuccess");
            break;
        case CODE_SWITCH_ACCOUNT_FAILURE:
            Engine::Log::Warning("切换账号失败");
            CallLoginCtrl("FunSwitchAccountFailure");
            break;
        case CODE_LOGOUT_SUCCESS:
            Engine::Log::Warning("退出登录成功");
            isLogin = false;
            CallLoginCtrl("FunLoginOut");
            break;
        // This outcome and both payment outcomes are logged without telling the scripts.
        case CODE_LOGOUT_FAILURE:
            Engine::Log::Warning("退出登录失败");
            break;
        case CODE_PAY_SUCCESS:
            Engine::Log::Warning("支付成功");
            break;
        case CODE_PAY_FAILURE:
            Engine::Log::Warning("支付失败");
            break;
        case CODE_SERVICEFLAG:
            ServiceFlag = data->serviceFlag;
            CallLoginCtrl("FunServiceflag");
            break;
        default:
            // Codes of newer SDK versions: nothing to do with them.
            break;
    }
}

}  // namespace Vela
