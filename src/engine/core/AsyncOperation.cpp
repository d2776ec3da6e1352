/*
 * Keeps callbacks until the operation completes, then runs them in registration order.
 */
#include "engine/core/AsyncOperation.h"

namespace Vela::Engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (m_done) {
        callback(*this);
        return;
    }
    m_callbacks.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (m_done) return;
    // Set first, so a callback that registers another runs it at once.
    m_done = true;
    auto callbacks = std::move(m_callbacks);
    for (auto& callback : callbacks) callback(*this);
}

}  // namespace Vela::Engine
