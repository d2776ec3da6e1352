#pragma once
// The phone side of the store SDK: Java methods called by name on objects of the phone's
// application (the game activity). On a phone a binding implements it over JNI; this headless
// build has a recording bridge, which keeps every call that would have gone to the phone, and the
// simulated store SDK of the desktop (SimulatedStoreSdk.h). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vela::Sdk {

class PhoneBridge {
public:
    // A Java object of the phone side; 0 is null.
    using JavaObject = std::uint64_t;
    // The Java result type of a method, which a JNI call has to name.
    enum class Returns { Nothing, Bool, Int };

    struct Call {
        std::string method;
        std::string argument;  // empty when the method takes none
        friend bool operator==(const Call&, const Call&) = default;
    };

    virtual ~PhoneBridge() = default;

    // The static field `field` of the engine's Java player class ("currentActivity": the game
    // activity); 0 when there is no such object.
    virtual JavaObject PlayerStatic(const std::string& field) = 0;
    // Calls `method` on `target` with no argument or one string. The result as an int: a Java
    // boolean is 0 or 1, a method that returns nothing gives 0.
    virtual int Invoke(JavaObject target, const std::string& method, const std::optional<std::string>& argument,
                       Returns returns) = 0;

    void CallVoid(JavaObject target, const std::string& method, const std::optional<std::string>& argument = {}) {
        Invoke(target, method, argument, Returns::Nothing);
    }
    bool CallBool(JavaObject target, const std::string& method) {
        return Invoke(target, method, std::nullopt, Returns::Bool) != 0;
    }
    int CallInt(JavaObject target, const std::string& method) {
        return Invoke(target, method, std::nullopt, Returns::Int);
    }

    // The bridge in use: the recording one unless a platform installed its own.
    static PhoneBridge& Current();
    static void Install(PhoneBridge* bridge);  // null: back to the recording bridge
};

// Keeps the calls in order and answers nothing (false, 0); what tests and a client without a
// phone read. Its only object is the activity.
class RecordingPhoneBridge : public PhoneBridge {
public:
    static constexpr JavaObject kActivity = 1;

    JavaObject PlayerStatic(const std::string& field) override { return field == "currentActivity" ? kActivity : 0; }
    int Invoke(JavaObject, const std::string& method, const std::optional<std::string>& argument, Returns) override {
        m_calls.push_back({method, argument.value_or("")});
        return 0;
    }
    const std::vector<Call>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }

    static RecordingPhoneBridge& Default();

private:
    std::vector<Call> m_calls;
};

}  // namespace Vela::Sdk
