#pragma once
// The listeners of one protocol id, in registration order. A listener takes the message body.
// Adding appends; removing takes out the last occurrence; a chain may become empty.
//
// Script listeners are the same listener when they hold the same function. Native listeners have
// no such identity, so a native listener that is to be removed again is made with a key (any
// address its owner controls, or the plain function itself) and removed with the same key.

#include <cstdint>
#include <memory>
#include <string>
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
    // The listeners as they are now. A change makes a new list, so a snapshot being called stays
    // as it was: listeners may change the chain while it runs.
    using Listeners = std::shared_ptr<const std::vector<ProtoListener>>;

    void Add(ProtoListener listener);
    // Takes out the last listener equal to `listener`; false when there is none.
    bool Remove(const ProtoListener& listener);
    void Clear() { m_listeners = Empty(); }
    std::size_t Count() const { return m_listeners->size(); }
    bool IsEmpty() const { return m_listeners->empty(); }
    const Listeners& Snapshot() const { return m_listeners; }

    // Calls the listeners in order with the body. A listener that fails (throws, or a script
    // function that raised an error) ends the chain for this body; `failure` then says why (empty
    // when the script layer has logged it already).
    static bool Invoke(const std::vector<ProtoListener>& listeners, const Vela::Engine::Bytes& body,
                       std::string& failure);
    bool Invoke(const Vela::Engine::Bytes& body, std::string& failure) const {
        const Listeners held = m_listeners;
        return Invoke(*held, body, failure);
    }

private:
    static Listeners Empty();
    Listeners m_listeners = Empty();
};

}  // namespace Core::Net
