#pragma once
// The slot tables of the engine's schedulers and object table reuse freed slots before they grow.

#include <cstdint>
#include <vector>

namespace Vela::Engine {

// A freed slot's index from `free`, or the index of a new slot appended to `slots`.
template <class Slots>
std::uint32_t TakeFreeSlot(Slots& slots, std::vector<std::uint32_t>& free) {
    if (!free.empty()) {
        const std::uint32_t slot = free.back();
        free.pop_back();
        return slot;
    }
    slots.emplace_back();
    return static_cast<std::uint32_t>(slots.size() - 1);
}

}  // namespace Vela::Engine
