#include "net/ProtoCallbackEvent.h"

#include <algorithm>
#include <exception>

namespace Core::Net {

bool operator==(const ProtoListener& a, const ProtoListener& b) {
    if (a.IsScript() || b.IsScript()) return a.m_function == b.m_function;
    return a.m_key && a.m_key == b.m_key;
}

void ProtoCallbackEvent::Add(ProtoListener listener) {
    m_listeners.push_back(std::make_shared<const ProtoListener>(std::move(listener)));
}

bool ProtoCallbackEvent::Remove(const ProtoListener& listener) {
    auto found = std::find_if(m_listeners.rbegin(), m_listeners.rend(),
                              [&](const auto& entry) { return *entry == listener; });
    if (found == m_listeners.rend()) return false;
    m_listeners.erase(std::next(found).base());
    return true;
}

bool ProtoCallbackEvent::Invoke(const Vela::Engine::Bytes& body, std::string& failure) const {
    if (m_listeners.size() == 1) {
        // The usual case: one listener, nothing to snapshot.
        std::shared_ptr<const ProtoListener> only = m_listeners.front();
        const auto& function = only->Callable();
        try {
            if (function.IsScript())
                return function.Script().Call(Vela::Engine::Detail::TypedArguments<Vela::Engine::Bytes>(body));
            function(body);
            return true;
        } catch (const std::exception& e) {
            failure = e.what();
            return false;
        }
    }
    const std::vector<std::shared_ptr<const ProtoListener>> snapshot = m_listeners;
    for (const auto& entry : snapshot) {
        if (std::find(m_listeners.begin(), m_listeners.end(), entry) == m_listeners.end()) continue;
        const auto& function = entry->Callable();
        try {
            if (function.IsScript()) {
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
