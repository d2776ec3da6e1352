/*
 * Sets up the SDK tests: channel settings first, then the simulated phone, then the manager that
 * depends on both, and last a script whose "LoginCtrl" functions append their own names to a list.
 * Tests read that list back as text.
 */
#include "SdkFixture.h"

#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {

SdkTest::SdkTest(Sdk::SimulatedSdkAnswers answers, std::string channel)
    : phone(std::make_unique<Sdk::SimulatedStoreSdk>(std::move(answers))) {
    AppSettings settings;
    settings.channelName = std::move(channel);
    AppConst::UseSettings(settings);
    Sdk::PhoneBridge::Install(phone.get());
    sdk = AppFacade::Instance().AddManager<SDKManager>(ManagerName::SDK);
    Start(R"(
LoginCtrl = {}
LoginCtrlCalls = {}
for _, name in ipairs({"FunInitSuccess", "FunInitFailure", "FunLoginSuccess", "FunLoginFailure", "FunLoginOut",
                       "FunSwitchAccountFailure", "FunSwitchAccountSuccess", "FunServiceflag"}) do
    LoginCtrl[name] = function() LoginCtrlCalls[#LoginCtrlCalls + 1] = name end
end
)");
}

SdkTest::~SdkTest() {
    // The bridge holds a plain pointer to the phone, which is destroyed after this body, so it is
    // uninstalled first.
    Sdk::PhoneBridge::Install(nullptr);
    AppConst::UseSettings({});
}

std::string SdkTest::LoginCtrlCalls() { return Eval("table.concat(LoginCtrlCalls, ',')"); }

// The recording functions look the list up by its global name, so they write to the new table.
void SdkTest::ForgetLoginCtrlCalls() { EXPECT_TRUE(Run("LoginCtrlCalls = {}")) << lastError; }

std::vector<std::string> SdkTest::Lines(const Engine::LogCapture& log) {
    std::vector<std::string> lines;
    for (const Engine::LogEntry& entry : log.Entries()) {
        const char* level = entry.level == Engine::LogLevel::Info ? "I " : entry.level == Engine::LogLevel::Warning ? "W " : "E ";
        lines.push_back(level + entry.message);
    }
    return lines;
}

}  // namespace Vela::Testing
