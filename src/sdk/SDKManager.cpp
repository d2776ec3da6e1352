#include "sdk/SDKManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "sdk/PhoneBridge.h"

namespace Vela {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

void SDKForAndroid::CallPlatformMethod(const std::string& method, const std::string& jsonData) {
    Sdk::PhoneBridge::Current().CallStatic(method, jsonData);
}

void SDKManager::OnCreate() {
    Engine::Log::Info(std::string(kTypeName));
    if (NotSdk()) sdkAPI = std::make_unique<SDKBase>();
    else sdkAPI = std::make_unique<SDKForAndroid>();
}

bool SDKManager::NotSdk() {
    const std::string channel = Lower(AppConst::ChannelName());
    return channel == "none" || channel == "outer" || channel == "oversea";
}

void SDKManager::CallPlatformMethod(const std::string& method, const std::string& jsonData) {
    Engine::Log::Info("CallPlatformMethod " + Engine::EscapeForLog(method) + " " + Engine::EscapeForLog(jsonData));
    sdkAPI->CallPlatformMethod(method, jsonData);
}

void SDKManager::CheckCallPlatformMethod(const std::string& funcName, const std::string& args) {
    if (Engine::Ref<SDKManager> manager = AppFacade::Instance().GetManager<SDKManager>(ManagerName::SDK))
        manager->CallPlatformMethod(funcName, args);
}

}  // namespace Vela
