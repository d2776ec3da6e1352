#pragma once
// Work that other threads hand to the main thread. `Post` may be called from any thread; the
// engine runs everything posted so far at the start of each frame.

#include <functional>
#include <mutex>
#include <vector>

namespace Vela::Engine {

class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    // Runs what was posted before the call; work posted meanwhile waits for the next drain.
    // Returns the number of items run.
    size_t Drain();
    size_t Pending() const;

private:
    // Guards `m_items` only; the work runs outside it.
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_items;
};

}  // namespace Vela::Engine
