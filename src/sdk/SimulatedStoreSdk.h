#pragma once
// The phone bridge of the desktop: a simulated store SDK. It answers the activity's SDK methods the
// way the phone's Java side does: later, on the main thread, with a JSON answer handed to
// `PlatformCallBack` of the SDKManager on the manager host. What it answers comes from
// SimulatedSdkAnswers. Methods it does not know (the resource check's notices) are kept and
// answered with nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/PhoneBridge.h"
#include "sdk/SimulatedSdkAnswers.h"

namespace Vela::Sdk {

class SimulatedStoreSdk : public PhoneBridge {
public:
    static constexpr JavaObject kActivity = 1;

    explicit SimulatedStoreSdk(SimulatedSdkAnswers answers = {});

    JavaObject PlayerStatic(const std::string& field) override;
    int Invoke(JavaObject target, const std::string& method, const std::optional<std::string>& argument,
               Returns returns) override;

    // Every call, in order.
    const std::vector<Call>& Calls() const { return m_calls; }
    const SimulatedSdkAnswers& Answers() const { return m_answers; }

private:
    // Hands `json` to the manager `delayFrames` frames from now; dropped if this SDK is gone by then.
    void Answer(std::string json);

    SimulatedSdkAnswers m_answers;
    std::vector<Call> m_calls;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace Vela::Sdk
