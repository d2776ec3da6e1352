#include "engine/core/TaskFrames.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELA_TASK_FRAMES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELA_TASK_FRAMES_FROM_HEAP 1
#endif
#endif

namespace Vela::Engine::Detail {
namespace {

#ifndef VELA_TASK_FRAMES_FROM_HEAP

constexpr std::size_t kBlockStep = 64;  // block sizes are multiples of a cache line
constexpr std::size_t kLargestBlock = 2048;
constexpr std::size_t kSlabSize = 64 * 1024;

struct Block {
    Block* next;
};

// One pool per thread, so no lock is needed: frames are made and ended on the main thread, and a
// frame ended on another thread than the one that made it simply joins the ending thread's free
// list (slabs are never given back, so its memory stays valid). Constant-initialised, so the
// thread-local needs no guard.
struct FramePool {
    Block* free[kLargestBlock / kBlockStep];
    std::byte* next;
    std::size_t left;
};
thread_local constinit FramePool t_pool{};

bool Fits(std::size_t size) { return size <= kLargestBlock; }
std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kBlockStep; }

void* Allocate(std::size_t size) {
    FramePool& pool = t_pool;
    const std::size_t sizeClass = ClassOf(size);
    if (Block* block = pool.free[sizeClass]) {
        pool.free[sizeClass] = block->next;
        return block;
    }
    const std::size_t bytes = (sizeClass + 1) * kBlockStep;
    if (pool.left < bytes) {
        // The rest of the old slab (less than one block) is left unused.
        pool.next = static_cast<std::byte*>(::operator new(kSlabSize, std::align_val_t{kBlockStep}));
        pool.left = kSlabSize;
    }
    void* block = pool.next;
    pool.next += bytes;
    pool.left -= bytes;
    return block;
}

void Free(void* frame, std::size_t size) {
    FramePool& pool = t_pool;
    const std::size_t sizeClass = ClassOf(size);
    auto* block = static_cast<Block*>(frame);
    block->next = pool.free[sizeClass];
    pool.free[sizeClass] = block;
}

#endif

}  // namespace

void* AllocateTaskFrame(std::size_t size) {
#ifndef VELA_TASK_FRAMES_FROM_HEAP
    if (Fits(size)) return Allocate(size);
#endif
    return ::operator new(size);
}

void FreeTaskFrame(void* frame, std::size_t size) noexcept {
#ifndef VELA_TASK_FRAMES_FROM_HEAP
    if (Fits(size)) {
        Free(frame, size);
        return;
    }
#endif
    ::operator delete(frame, size);
}

}  // namespace Vela::Engine::Detail
