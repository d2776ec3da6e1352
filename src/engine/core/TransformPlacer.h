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
    // Brings `transform`'s local position up to date; its ancestors already are. With
    // `siblingsToo` (a read) it may place the transform's siblings with it.
    virtual void Place(Transform& transform, bool siblingsToo) = 0;
    // The same, given the space its parent's placer gives it and that space's version.
    virtual void PlaceIn(Transform& transform, const Rect& space, std::uint32_t version) = 0;
    // Places `transform`'s children that were placed in an older space, all at once: the first
    // child read after its parent's space moved asks for this, which costs less than each of a
    // thousand finding out on its own.
    virtual void PlaceChildren(Transform& transform) = 0;
    // The space the transform's placed children are placed in, and its version, which grows
    // whenever the space changes; false when it gives its children none.
    virtual bool ChildSpace(Rect& space, std::uint32_t& version) const = 0;

protected:
    ~TransformPlacer() = default;
};

}  // namespace Vela::Engine
