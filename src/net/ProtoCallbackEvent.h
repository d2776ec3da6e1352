#pragma once
// The listeners of one protocol id, in registration order. A listener takes the message body.
// Adding appends; removing takes out the last occurrence; a chain may become empty.
//
// Script listeners are the same listener when they hold the same function. Native listeners have
// no such identity, so a native listener that is to be removed again is made with a key (any
// address its owner controls, or the plain function itself) and removed with the same key.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/FieldValue.h"

namespace Core::Net {

class ProtoListener {
public:
    using Function = Vela::Engine::Callback<void(const Vela::Engine::Bytes&)>;

    ProtoListener() = default;
    // A plain function: its address is its key.
    ProtoListener(void (*function)(const Vela::Engine::Bytes&))
        : m_function(function), m_key(reinterpret_cast<const void*>(function)) {}
    ProtoListener(const void* key, Function function) : m_function(std::move(function)), m_key(key) {}
    explicit ProtoListener(Vela::Engine::ScriptFunction script) : m_function(Function(std::move(script))) {}

    bool IsScript() const { return m_function.IsScript(); }
    const Function& Callable() const { return m_function; }
    friend bool operator==(const ProtoListener& a, const ProtoListener& b);

private:
    Function m_function;
    const void* m_key = nullptr;
};

class ProtoCallbackEvent {
public:
    void Add(ProtoListener listener);
    // Takes out the last listener equal to `listener`; false when there is none.
    bool Remove(const ProtoListener& listener);
    void Clear() { m_listeners.clear(); }
    std::size_t Count() const { return m_listeners.size(); }
    bool Empty() const { return m_listeners.empty(); }

    // Calls the listeners in order with the body. A listener that fails (throws, or a script
    // function that raised an error) ends the chain for this body; `failure` then says why (empty
    // when the script layer has logged it already). Listeners may change the chain while it runs:
    // the ones present at the start are called unless removed meanwhile.
    bool Invoke(const Vela::Engine::Bytes& body, std::string& failure) const;

private:
    std::vector<std::shared_ptr<const ProtoListener>> m_listeners;
};

}  // namespace Core::Net
