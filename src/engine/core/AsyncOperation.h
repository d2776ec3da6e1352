#pragma once
// An engine operation that finishes in a later frame (scene load, bundle load, web request).
// Tasks `co_await` it; callbacks registered with `OnCompleted` run on the main thread when it is done.

#include <functional>
#include <memory>
#include <vector>

namespace Vela::Engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return m_done; }
    float Progress() const { return m_done ? 1.0f : m_progress; }
    // Runs at once when the operation is already done.
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

    // For the service that runs the operation.
    void SetProgress(float progress) { m_progress = progress; }
    void Complete();

private:
    bool m_done = false;
    float m_progress = 0.0f;
    std::vector<std::function<void(AsyncOperation&)>> m_callbacks;
};

}  // namespace Vela::Engine
