#pragma once
// Something that derives a transform's local position from elsewhere: a UI rectangle places its
// object from its parent's rectangle. Whoever changes what a placed transform follows may leave
// it unplaced and say so (`Transform::PlacementsOwed`); the transform is then placed when it is
// next read, so a layout that moves a thousand rectangles pays for the transforms someone reads.

#include <cstdint>

#include "engine/core/Geometry.h"

namespace Vela::Engine {

class Transform;

class TransformPlacer {
public:
    // Brings `transform`'s local position up to date; its ancestors already are.
    virtual void Place(Transform& transform) = 0;
    // The same, given the space its parent's placer gives it and that space's version: a placer
    // whose space moved places its children through this at once, which costs less than each
    // child finding out on its own when read.
    virtual void PlaceIn(Transform& transform, const Rect& space, std::uint32_t version) = 0;
    // The space the transform's placed children are placed in, and its version, which grows
    // whenever the space changes; false when it gives its children none.
    virtual bool ChildSpace(Rect& space, std::uint32_t& version) const = 0;

protected:
    ~TransformPlacer() = default;
};

}  // namespace Vela::Engine
