#pragma once
// A Lua state whose "LoginCtrl" table records the functions the SDK bridge calls, and an
// SDKManager on the manager host of a channel with an SDK, whose phone is the simulated store SDK.

#include <memory>
#include <string>
#include <vector>

#include "lua/LuaFixture.h"
#include "sdk/SDKManager.h"
#include "sdk/SimulatedStoreSdk.h"

namespace Vela::Testing {

class SdkTest : public LuaTest {
public:
    explicit SdkTest(Sdk::SimulatedSdkAnswers answers = {}, std::string channel = "ABCDEFGHIJ12345");
    ~SdkTest() override;

    // The "LoginCtrl" functions called so far, in order, comma-separated.
    std::string LoginCtrlCalls();
    void ForgetLoginCtrlCalls();

    // Log entries as "I text", "W text" or "E text".
    static std::vector<std::string> Lines(const Engine::LogCapture& log);

    std::unique_ptr<Sdk::SimulatedStoreSdk> phone;
    Engine::Ref<SDKManager> sdk;
};

}  // namespace Vela::Testing
