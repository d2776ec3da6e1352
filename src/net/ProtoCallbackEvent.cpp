/*
 * Keeps a listener chain as a shared, constant vector that is replaced and never edited. Add and
 * Remove copy the current vector, alter the copy and swap the pointer, so a call running over an
 * older snapshot finishes with the list it started with. The swap takes no lock, so changes and
 * snapshots of one chain must not overlap between threads.
 */
#include "net/ProtoCallbackEvent.h"

#include <algorithm>
#include <exception>

namespace Core::Net {

bool operator==(const ProtoListener& a, const ProtoListener& b) {
    if (a.IsScript() || b.IsScript()) return a.m_function == b.m_function;
    // A null key equals nothing, not even another null key, so a native listener made without a
    // key cannot be removed singly.
    return a.m_key && a.m_key == b.m_key;
}

// Sharing one empty vector lets a new or cleared chain be dereferenced without a null check.
ProtoCallbackEvent::Listeners ProtoCallbackEvent::Empty() {
    static const Listeners empty = std::make_shared<const std::vector<ProtoListener>>();
    return empty;
}

void ProtoCallbackEvent::Add(ProtoListener listener) {
    auto changed = std::make_shared<std::vector<ProtoListener>>(*m_listeners);
    changed->push_back(std::move(listener));
    m_listeners = std::move(changed);
}

bool ProtoCallbackEvent::Remove(const ProtoListener& listener) {
    const auto& current = *m_listeners;
    auto found = std::find(current.rbegin(), current.rend(), listener);
    if (found == current.rend()) return false;
    auto changed = std::make_shared<std::vector<ProtoListener>>(current);
    // With A, B, A the reverse search for A stops at distance 3 from rend, so index 3 - 1 = 2, the
    // last A, is erased.
    changed->erase(changed->begin() + (std::distance(found, current.rend()) - 1));
    m_listeners = std::move(changed);
    return true;
}

bool ProtoCallbackEvent::Invoke(const std::vector<ProtoListener>& listeners, const Vela::Engine::Bytes& body,
                                std::string& failure) {
    for (const ProtoListener& listener : listeners) {
        const auto& function = listener.Callable();
        try {
            if (function.IsScript()) {
                // This path leaves `failure` untouched, so callers must pass it in empty to
                // recognise an error that was already logged.
                if (!function.Script().Call(Vela::Engine::Detail::TypedArguments<Vela::Engine::Bytes>(body)))
                    return false;
            } else {
                function(body);
            }
        } catch (const std::exception& e) {
            failure = e.what();
            return false;
        }
    }
    return true;
}

}  // namespace Core::Net
