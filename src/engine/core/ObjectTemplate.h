#pragma once
// Object templates and scenes: a hierarchy of objects with components and their field values.
// Stored as JSON (see docs/engine-assets.md); `Instantiate` clones a live hierarchy through the
// same description, so references that point inside the copied hierarchy are remapped to the
// copies while references to outside objects are kept.
//
// Parsing touches no engine object, only the frozen type registry, so it may run on a worker.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"
#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"

namespace Vela::Engine {

class SceneObject;

class ObjectTemplate {
public:
    struct ComponentData {
        const TypeInfo* type = nullptr;
        bool enabled = true;
        // References are template-local (`RefValue::node`) or name objects outside the template.
        std::vector<std::pair<const FieldInfo*, FieldValue>> fields;
    };
    struct Node {
        std::string name;
        int parent = -1;  // index of the parent node; -1 for a root
        bool active = true;
        int layer = 0;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        std::vector<ComponentData> components;
    };

    // Parses a template (one root object) or a scene ({"objects": [...]}, several roots).
    // `source` names the text in error messages. Unknown component types or fields, values of the
    // wrong kind and references to paths that do not exist are failures.
    static Result<ObjectTemplate> Parse(std::string_view json, std::string_view source);
    // Describes the live hierarchy under `root`.
    static ObjectTemplate Capture(SceneObject& root);

    // The template as JSON, in the form `Parse` reads (a scene form when it has several roots).
    // A reference to an object outside the template cannot be written and fails.
    Result<std::string> ToJson() const;

    // Builds every object at once; see `TemplateBuild` for the stepwise form. Returns the roots.
    std::vector<Ref<SceneObject>> Build(Ref<SceneObject> parent = {}, std::string_view rootSuffix = {}) const;

    const std::vector<Node>& Nodes() const { return m_nodes; }
    std::string_view Name() const { return m_nodes.empty() ? std::string_view{} : m_nodes[0].name; }
    // "Root/Child" of a node.
    std::string NodePath(int index) const;

private:
    friend class TemplateBuild;
    std::vector<Node> m_nodes;  // parents come before their children
};

// Makes a template's objects a part at a time, so a big scene spreads over several frames: first
// the objects with their components (not yet created, so no callback runs and `Find` skips them),
// then the field values, then, in one step, every component's creation callbacks, so each sees its
// siblings' fields set. Main thread only. Destroying the build before it is done destroys what it
// made.
class TemplateBuild {
public:
    TemplateBuild(std::shared_ptr<const ObjectTemplate> asset, Ref<SceneObject> parent = {},
                  std::string rootSuffix = {});
    ~TemplateBuild();
    TemplateBuild(const TemplateBuild&) = delete;
    TemplateBuild& operator=(const TemplateBuild&) = delete;

    // Does up to `units` units of work (one object, or the fields of one object); the final step
    // that creates the components runs whole. True once everything is built.
    bool Step(size_t units);
    bool Done() const { return m_phase == Phase::Done; }
    // Work done so far, from 0 to 1.
    float Progress() const;
    // Destroys what was made so far (nothing once done).
    void Cancel();

    const std::vector<Ref<SceneObject>>& Roots() const { return m_roots; }

private:
    enum class Phase { Objects, Fields, Create, Done };

    std::shared_ptr<const ObjectTemplate> m_asset;
    Ref<SceneObject> m_parent;
    std::string m_rootSuffix;
    Phase m_phase = Phase::Objects;
    size_t m_next = 0;
    std::vector<Ref<SceneObject>> m_made;
    std::vector<Ref<SceneObject>> m_roots;
};

// A copy of `original` and everything under it, named with the "(Clone)" suffix.
Ref<SceneObject> Instantiate(SceneObject& original, Ref<SceneObject> parent = {});
Ref<SceneObject> Instantiate(const ObjectTemplate& asset, Ref<SceneObject> parent = {});

}  // namespace Vela::Engine
