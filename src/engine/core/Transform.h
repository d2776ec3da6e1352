#pragma once
// Position, rotation and scale of a scene object, relative to its parent, and the hierarchy links.
// The links here are the engine's own view; framework code walks the hierarchy through
// `SceneObject`'s handles.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace Vela::Engine {

class SceneObject;
class TransformPlacer;

namespace Detail {
// Grows whenever a placed transform was left to be placed when read (see `TransformPlacer`). Per
// thread, as an engine's objects live on the thread that runs it.
extern constinit thread_local std::uint32_t t_placementRound;
}  // namespace Detail

class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return m_owner; }

    // Hierarchy. The engine keeps children in insertion order.
    Transform* Parent() const { return m_parent; }
    const std::vector<Transform*>& Children() const { return m_children; }
    size_t ChildCount() const { return m_children.size(); }
    Transform* Child(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    // Re-parents (null: to the scene root). With `keepWorld` the world pose is kept, otherwise the
    // local values are. Refuses to make an object its own ancestor.
    bool SetParent(Transform* parent, bool keepWorld = true);
    // The descendant at a "/"-separated path of child names ("DebugGUI/Reporter"), or null.
    Transform* FindChild(std::string_view path) const;
    Transform* Root() const;
    bool IsChildOf(const Transform& ancestor) const;

    // Local pose.
    glm::vec3 LocalPosition() const {
        EnsurePlaced();
        return m_localPosition;
    }
    // Setting the value a transform already has changes nothing, so it invalidates nothing.
    void SetLocalPosition(glm::vec3 p) {
        EnsurePlaced(false);
        if (p == m_localPosition) return;
        m_localPosition = p;
        Invalidate();
    }
    // The same for x and y alone, as a rectangle places its object.
    void SetLocalXY(float x, float y) {
        EnsurePlaced(false);
        if (m_localPosition.x == x && m_localPosition.y == y) return;
        m_localPosition.x = x;
        m_localPosition.y = y;
        if (!m_stale) Invalidate();
    }

    // Placement (see `TransformPlacer`): the placer of this transform's local position, or null.
    TransformPlacer* Placer() const { return m_placer; }
    void SetPlacer(TransformPlacer* placer);
    // Says that placed transforms were left unplaced: each is checked when next read.
    static void PlacementsOwed() { ++Detail::t_placementRound; }
    // A placer says it brought this transform up to date, its parent being so.
    void MarkPlaced() const { m_placedIn = Detail::t_placementRound; }
    // A placer's write of the local x and y. The change that made the placement owed was noted
    // as a scene change already, so this notes none.
    void PlaceLocalXY(float x, float y) {
        if (m_localPosition.x == x && m_localPosition.y == y) return;
        m_localPosition.x = x;
        m_localPosition.y = y;
        MarkStale();
    }
    glm::quat LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(glm::quat q) {
        q = glm::normalize(q);
        if (q == m_localRotation) return;
        m_localRotation = q;
        Invalidate();
    }
    glm::vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(glm::vec3 s) {
        if (s == m_localScale) return;
        m_localScale = s;
        Invalidate();
    }
    void SetLocalPose(glm::vec3 position, glm::quat rotation, glm::vec3 scale);
    // Euler angles in degrees (x, y, z), applied z, then x, then y.
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);

    // World pose. The world matrix and rotation are cached and recomputed after a change of this
    // transform or of one of its ancestors.
    glm::mat4 LocalMatrix() const;
    const glm::mat4& LocalToWorldMatrix() const;
    glm::vec3 Position() const;
    void SetPosition(glm::vec3 world);
    glm::quat Rotation() const;
    void SetRotation(glm::quat world);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    glm::vec3 LossyScale() const;

    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

    static glm::quat EulerToQuat(glm::vec3 degrees);
    static glm::vec3 QuatToEuler(glm::quat q);

private:
    friend class SceneObject;
    friend class Engine;
    void DetachChild(Transform* child);
    // Marks this transform's cached world pose, and its descendants', as stale. A stale transform's
    // descendants are all stale, so the walk stops at the first one already marked.
    void Invalidate();
    void MarkStale();
    void Refresh() const;
    // The local matrix from the values as they stand (`Refresh` has placed the transform already).
    glm::mat4 ComposeLocalMatrix() const;
    // Places this transform and its ancestors if a placement was left owed since it was last read.
    // A read asks for its siblings too (who reads one item of a list reads the others); a write
    // and an ancestor's turn do not.
    void EnsurePlaced(bool siblingsToo = true) const {
        if (m_underPlacer && m_placedIn != Detail::t_placementRound) [[unlikely]]
            CatchUp(siblingsToo);
    }
    void CatchUp(bool siblingsToo) const;
    // Whether this transform or one of its ancestors has a placer, kept for the whole subtree.
    void UpdateUnderPlacer();

    SceneObject& m_owner;
    Transform* m_parent = nullptr;
    // What placing a transform reads and writes, together, so that placing one touches one cache
    // line (a layout places many).
    TransformPlacer* m_placer = nullptr;
    glm::vec3 m_localPosition{0.0f};
    mutable bool m_stale = true;
    bool m_underPlacer = false;
    mutable std::uint32_t m_placedIn = 0;  // the placement round it was last checked in
    std::vector<Transform*> m_children;
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    mutable glm::mat4 m_world{1.0f};
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Vela::Engine
