/*
 * Forwards store operations to Java methods of the game activity through the current phone bridge.
 * The activity is looked up once, in the constructor, and its handle is checked before each call.
 * Java method names are case-sensitive, so the mixed spellings such as `reLogin` and `LogOut` must
 * stay as they are.
 */
#include "engine/core/Log.h"
#include "sdk/SDKBase.h"

namespace Vela {

using Sdk::PhoneBridge;

SDKForAndroid::SDKForAndroid() : androidJO(PhoneBridge::Current().PlayerStatic("currentActivity")) {
    if (!androidJO) Engine::Log::Error("SDKForAndroid: the phone has no current activity; SDK calls do nothing");
}

void SDKForAndroid::CallActivity(const std::string& method, const std::optional<std::string>& argument) {
    if (androidJO) PhoneBridge::Current().CallVoid(androidJO, method, argument);
}

void SDKForAndroid::Init() { CallActivity("Init"); }
void SDKForAndroid::Login() { CallActivity("Login"); }
void SDKForAndroid::Relogin() { CallActivity("reLogin"); }
void SDKForAndroid::SwitchAccount() { CallActivity("switchAccount"); }
void SDKForAndroid::LogOut() { CallActivity("LogOut"); }
void SDKForAndroid::Pay(const std::string& data) { CallActivity("Pay", data); }

// Without an activity the answer is false, as in the base class.
bool SDKForAndroid::Quit() { return androidJO && PhoneBridge::Current().CallBool(androidJO, "quit"); }

int SDKForAndroid::ChannelType() { return androidJO ? PhoneBridge::Current().CallInt(androidJO, "getChannelType") : 0; }

// The permission state it returns is not used: the activity asks the user itself.
void SDKForAndroid::CheckSelfPermission() {
    // Made as an int call because JNI needs the Java result type even when the result is dropped.
    if (androidJO) PhoneBridge::Current().CallInt(androidJO, "checkSelfPermission");
}

void SDKForAndroid::CallPlatformMethod(const std::string& method, const std::string& jsonData) {
    CallActivity(method, jsonData);
}

}  // namespace Vela
