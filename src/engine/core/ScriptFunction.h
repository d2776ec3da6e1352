#pragma once
// A function of a script, held by framework code: a callback handed over by a script, kept by the
// component (or event, or field) that received it and released when that holder lets it go.
//
// The script layer implements `ScriptFunctionTarget`. A target remembers the script state it was
// made in: once that state is closed (and perhaps a new one started), a call is refused and
// logged, never run in another state. Two handles of one script function compare equal, so a
// listener can be removed with the function that added it.

#include <memory>
#include <string>

namespace Vela::Engine {

class ValueSink;
class ValueSource;

// The arguments of one call into a script, pushed when the call runs.
class CallArguments {
public:
    virtual ~CallArguments() = default;
    virtual int Count() const = 0;
    virtual void Push(ValueSink& sink) const = 0;
};

// Reads what a script function returned.
class CallResults {
public:
    virtual ~CallResults() = default;
    virtual void Read(const ValueSource& results) = 0;
};

class ScriptFunctionTarget {
public:
    virtual ~ScriptFunctionTarget() = default;
    // False once the state the function was made in is closed.
    virtual bool Alive() const = 0;
    // Runs the function; false when it was refused or failed (the script layer logs why).
    virtual bool Call(const CallArguments& arguments, CallResults* results) = 0;
    virtual bool SameFunction(const ScriptFunctionTarget& other) const = 0;
};

class ScriptFunction {
public:
    ScriptFunction() = default;
    explicit ScriptFunction(std::shared_ptr<ScriptFunctionTarget> target) : m_target(std::move(target)) {}

    explicit operator bool() const { return static_cast<bool>(m_target); }
    bool Alive() const { return m_target && m_target->Alive(); }
    bool Call(const CallArguments& arguments, CallResults* results = nullptr) const;
    const ScriptFunctionTarget* Target() const { return m_target.get(); }
    void Reset() { m_target.reset(); }

    friend bool operator==(const ScriptFunction& a, const ScriptFunction& b) {
        if (a.m_target == b.m_target) return true;
        return a.m_target && b.m_target && a.m_target->SameFunction(*b.m_target);
    }

private:
    std::shared_ptr<ScriptFunctionTarget> m_target;
};

}  // namespace Vela::Engine
