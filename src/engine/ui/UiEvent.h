#pragma once
// A widget's event: listeners added in code (or by scripts), called in the order they were
// added. A listener added or removed while the event runs takes effect from the next call. A
// listener that throws is logged and the others still run. Native listeners are removed by the id
// `AddListener` gave; a script's by its function (the first equal entry goes).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Log.h"

namespace Vela::Engine {

template <class... Args>
class UiEvent {
public:
    using Listener = Callback<void(Args...)>;
    using ListenerId = std::uint64_t;

    ListenerId AddListener(Listener listener) {
        m_listeners.emplace_back(++m_nextId, std::move(listener));
        return m_nextId;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
    }
    bool RemoveListener(const Listener& listener) {
        auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                                  [&](const auto& entry) { return entry.second == listener; });
        if (found == m_listeners.end()) return false;
        m_listeners.erase(found);
        return true;
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t ListenerCount() const { return m_listeners.size(); }

    void Invoke(Args... args) const {
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            try {
                listener(args...);
            } catch (const std::exception& e) {
                Log::Error(std::string("event listener failed: ") + e.what());
            } catch (...) {
                Log::Error("event listener failed: unknown exception");
            }
        }
    }

private:
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_nextId = 0;
};

}  // namespace Vela::Engine
