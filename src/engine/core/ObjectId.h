#pragma once
// The name of an engine object in the object table: a slot index and the generation the slot had
// when the object was registered.

#include <cstdint>

namespace Vela::Engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectId, ObjectId) = default;
    explicit operator bool() const { return generation != 0; }
};

}  // namespace Vela::Engine
