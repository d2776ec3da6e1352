#include "engine/core/MainThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Vela::Engine {
namespace {
// The main thread's id; a default id while no engine runs. Written when an engine starts and
// ends, read from any thread.
std::atomic<std::thread::id> g_mainThread{};
}  // namespace

bool IsMainThread() {
    const std::thread::id main = g_mainThread.load(std::memory_order_relaxed);
    return main == std::thread::id() || main == std::this_thread::get_id();
}

namespace Detail {
void MarkMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
void ClearMainThread() { g_mainThread.store(std::thread::id(), std::memory_order_relaxed); }

void MainThreadViolation(const char* function) {
    std::fprintf(stderr, "engine call %s from a thread other than the engine's main thread\n", function);
    std::abort();
}
}  // namespace Detail

}  // namespace Vela::Engine
