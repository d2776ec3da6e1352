#include "engine/core/MainThreadQueue.h"

#include <exception>

#include "engine/core/Log.h"

namespace Vela::Engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> items;
    {
        std::lock_guard lock(m_mutex);
        items.swap(m_items);
    }
    for (auto& item : items) {
        try {
            item();
        } catch (const std::exception& e) {
            Log::Error(e.what());
        }
    }
    return items.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

}  // namespace Vela::Engine
