/*
 * Keeps a local pose per transform and derives the world matrix and rotation from it on demand.
 * Local setters skip a value that is already there, and otherwise mark the transform and its
 * descendants stale. World reads go through `Refresh`, which settles owed placements and then
 * rebuilds stale caches from the highest stale ancestor down, so even const reads write to the
 * mutable caches. World setters convert into the parent's space and end in the local setters.
 * Changing the parent depends on reading the old world pose before the links move.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TransformPlacer.h"

namespace Vela::Engine {

// Starts above the 0 that `m_placedIn` starts from, so a transform that comes under a placer
// counts as not yet checked.
constinit thread_local std::uint32_t Detail::t_placementRound = 1;

glm::quat Transform::EulerToQuat(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // `QuatToEuler` undoes exactly this order of factors, so the two must change together.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::QuatToEuler(glm::quat q) {
    // Inverse of y * x * z: extract from the rotation matrix.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // GLM indexes the column first; for y * x * z this entry is -sin(x).
    float sx = -m[2][1];
    // Rounding can leave the sine slightly beyond 1, for which `asin` would give NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole yaw into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at 90 only y - z can be recovered: (90, 30, 10) comes back as (90, 20, 0), which
        // is the same rotation.
        z = 0.0f;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        if (d[i] < 0.0f) d[i] += 360.0f;
        // Tested after the addition: -30 has become 330, but a tiny negative such as -0.000001
        // rounds to exactly 360 as a float and has to become 0.
        if (d[i] >= 360.0f) d[i] -= 360.0f;
    }
    return d;
}

glm::vec3 Transform::LocalEulerAngles() const {
    return QuatToEuler(m_localRotation);
}
void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    SetLocalRotation(EulerToQuat(degrees));
}

void Transform::SetLocalPose(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    EnsurePlaced(false);
    // The pose it already has (a canvas fitted to an unchanged screen every frame) costs no
    // normalising.
    if (position == m_localPosition && rotation == m_localRotation && scale == m_localScale) return;
    // Stored rotations have unit length, so an unnormalised equal such as (2, 0, 0, 0) for the
    // identity shows as unchanged only in the second comparison.
    rotation = glm::normalize(rotation);
    if (position == m_localPosition && rotation == m_localRotation && scale == m_localScale) return;
    m_localPosition = position;
    m_localRotation = rotation;
    m_localScale = scale;
    Invalidate();
}

// Several writes between two world reads note one scene change, as the first leaves the transform
// stale until `Refresh`.
void Transform::Invalidate() {
    if (m_stale) return;
    m_owner.GetEngine().NoteSceneChange(m_owner);
    MarkStale();
}

void Transform::MarkStale() {
    if (m_stale) return;
    m_stale = true;
    for (Transform* child : m_children) child->MarkStale();
}

void Transform::SetPlacer(TransformPlacer* placer) {
    m_placer = placer;
    // Forgets the last check, so that the next read asks the new placer even within the same
    // round.
    m_placedIn = 0;
    // A subtree being destroyed is not read again; a thousand rectangles leaving one by one would
    // each walk what is left of it.
    if (!m_owner.m_destroying) UpdateUnderPlacer();
}

void Transform::UpdateUnderPlacer() {
    const bool under = m_placer || (m_parent && m_parent->m_underPlacer);
    m_placedIn = 0;
    // The children's flags depend on this one and their own placers, so an unchanged flag ends the
    // walk.
    if (under == m_underPlacer) return;
    m_underPlacer = under;
    for (Transform* child : m_children) child->UpdateUnderPlacer();
}

// Climbs until an ancestor already checked in this round or not under a placer, then places from
// there down; a transform without a placer of its own is just marked.
void Transform::CatchUp(bool siblingsToo) const {
    if (m_parent) m_parent->EnsurePlaced(false);
    // Marked first: the placer reads and writes this transform.
    m_placedIn = Detail::t_placementRound;
    if (m_placer) m_placer->Place(const_cast<Transform&>(*this), siblingsToo);
}

void Transform::Refresh() const {
    // Must come before the stale test: placing this transform or an ancestor may be what marks it
    // stale.
    EnsurePlaced();
    if (!m_stale) return;
    if (m_parent) {
        m_parent->Refresh();
        m_world = m_parent->m_world * ComposeLocalMatrix();
        // Rotation is carried separately from the matrix, so scale does not distort it;
        // normalising keeps rounding from building up along the chain.
        m_worldRotation = glm::normalize(m_parent->m_worldRotation * m_localRotation);
    } else {
        m_world = ComposeLocalMatrix();
        m_worldRotation = m_localRotation;
    }
    m_stale = false;
}

glm::mat4 Transform::LocalMatrix() const {
    EnsurePlaced();
    return ComposeLocalMatrix();
}

// Scales first, then rotates, then translates: with scale 2, 90 degrees about y and position (5,
// 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 0, -2) and finally (5, 0, -2).
glm::mat4 Transform::ComposeLocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_localPosition);
    m *= glm::mat4_cast(m_localRotation);
    return glm::scale(m, m_localScale);
}

// The reference is to the cache, whose contents change at a later refresh; copy the matrix to keep
// a pose.
const glm::mat4& Transform::LocalToWorldMatrix() const {
    Refresh();
    return m_world;
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(glm::vec3 world) {
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(world) : world);
}

glm::quat Transform::Rotation() const {
    Refresh();
    return m_worldRotation;
}

void Transform::SetRotation(glm::quat world) {
    SetLocalRotation(m_parent ? glm::inverse(m_parent->Rotation()) * world : world);
}

glm::vec3 Transform::EulerAngles() const {
    return QuatToEuler(Rotation());
}
void Transform::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(EulerToQuat(degrees));
}

// Multiplies the local scales component by component up the chain, uncached and without regard to
// rotation, so under a rotated, unevenly scaled ancestor it only approximates the real stretch.
glm::vec3 Transform::LossyScale() const {
    return m_parent ? m_parent->LossyScale() * m_localScale : m_localScale;
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(LocalToWorldMatrix()) * glm::vec4(world, 1.0f));
}

// A transform counts as a child of itself, which is how `SetParent` also refuses a transform as
// its own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return const_cast<Transform*>(t);
}

// An empty path gives this transform. The first child of a matching name is taken without going
// back: if two children are named "A" and only the second has a "B", "A/B" gives null.
Transform* Transform::FindChild(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* child : current->m_children) {
            if (child->m_owner.Name() == name) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

// Leaves the child's own `m_parent` as it was; the caller sets it.
void Transform::DetachChild(Transform* child) {
    std::erase(m_children, child);
    m_owner.GetEngine().NoteHierarchyChange(m_owner);
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == m_parent) return true;
    if (parent && parent->IsChildOf(*this)) return false;
    // An object being destroyed goes with its whole subtree, which was taken when the destruction
    // began: moving it out (a pool taking items back in OnDestroy) or a live object in would leave
    // a freed object in a live tree.
    if (m_owner.m_destroying || (parent && parent->m_owner.m_destroying)) return false;
    const bool wasActive = m_owner.ActiveInHierarchy();
    const int oldScene = m_owner.SceneId();
    // The pose, like the active state and scene above, has to be read while the old parent is
    // still linked.
    glm::vec3 worldPos = Position();
    glm::quat worldRot = Rotation();
    glm::vec3 worldScale = LossyScale();
    if (m_parent) m_parent->DetachChild(this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    UpdateUnderPlacer();
    m_owner.GetEngine().NoteHierarchyChange(m_owner);
    if (keepWorld) {
        // Runs after the new links are in place, since both setters convert through `m_parent`.
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. An axis
        // the parent scales to 0 gets 0 instead of a division by zero.
        for (int i = 0; i < 3; ++i)
            m_localScale[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0;
    }
    m_stale = false;  // so that Invalidate walks the moved subtree
    Invalidate();
    m_owner.OnParentChanged(wasActive, oldScene);
    return true;
}

}  // namespace Vela::Engine
