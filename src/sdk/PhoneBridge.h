#pragma once
// The phone side of the store SDK: calls of Java methods on the current activity by name. On a
// phone a binding implements it; this headless build keeps a recording bridge, so the client and
// its tests see every call that would have gone to the phone. Main thread only.

#include <string>
#include <vector>

namespace Vela::Sdk {

class PhoneBridge {
public:
    struct Call {
        std::string method;
        std::string argument;
        friend bool operator==(const Call&, const Call&) = default;
    };

    virtual ~PhoneBridge() = default;
    virtual void CallStatic(const std::string& method, const std::string& argument) = 0;

    // The bridge in use: the recording one unless a platform installed its own.
    static PhoneBridge& Current();
    static void Install(PhoneBridge* bridge);  // null: back to the recording bridge
};

// Keeps the calls in order; what tests and the headless client read.
class RecordingPhoneBridge : public PhoneBridge {
public:
    void CallStatic(const std::string& method, const std::string& argument) override {
        m_calls.push_back({method, argument});
    }
    const std::vector<Call>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }

    static RecordingPhoneBridge& Default();

private:
    std::vector<Call> m_calls;
};

}  // namespace Vela::Sdk
