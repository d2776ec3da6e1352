#pragma once
// Engine entry points run on the thread that made the engine. Debug and sanitizer builds check it
// (VELA_THREAD_CHECKS) and stop the program at the first call from another thread, naming it.

namespace Vela::Engine {

// True on the thread that made the running engine (and when no engine runs).
bool IsMainThread();

namespace Detail {
void MarkMainThread();
void ClearMainThread();
[[noreturn]] void MainThreadViolation(const char* function);
}  // namespace Detail

}  // namespace Vela::Engine

#if defined(VELA_THREAD_CHECKS) && VELA_THREAD_CHECKS
#define VELA_ASSERT_MAIN_THREAD()                                                          \
    do {                                                                                   \
        if (!::Vela::Engine::IsMainThread()) ::Vela::Engine::Detail::MainThreadViolation(__func__); \
    } while (false)
#else
#define VELA_ASSERT_MAIN_THREAD() ((void)0)
#endif
