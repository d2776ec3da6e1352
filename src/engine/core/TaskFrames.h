#pragma once
// Where the coroutine frames of tasks live.
//
// A game starts and ends tasks all the time, often thousands in a burst (a scene's worth of
// components), and ends them in bursts when their objects go. Frames come in blocks of a few sizes
// cut from large slabs and are reused through a free list per size, so that starting and ending a
// task does not go through the general allocator, and task frames sit together instead of
// between the objects whose memory is freed with them. Frames larger than the largest block use
// the general allocator. Slabs are kept for the life of the process. Any thread may make and end
// frames (each thread has its own free lists).
//
// Builds with a sanitizer use the general allocator for every frame, so that it still sees each
// frame's life.

#include <cstddef>

namespace Vela::Engine::Detail {

void* AllocateTaskFrame(std::size_t size);
void FreeTaskFrame(void* frame, std::size_t size) noexcept;

}  // namespace Vela::Engine::Detail
