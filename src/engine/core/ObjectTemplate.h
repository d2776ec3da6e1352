#pragma once
// Object templates and scenes: a hierarchy of objects with components and their field values.
// Stored as JSON (see docs/engine-assets.md); `Instantiate` clones a live hierarchy through the
// same description, so references that point inside the copied hierarchy are remapped to the
// copies while references to outside objects are kept.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Reflection.h"

namespace Vela::Engine {

class SceneObject;
class Transform;

class ObjectTemplate {
public:
    // A reference held in a template: to a node (and one of its components) of the template, or to
    // an object outside it (only in templates captured from a live hierarchy).
    struct LocalRef {
        int node = -1;       // -1: no reference
        int component = -1;  // -1: the node's scene object itself
        ObjectId external;
    };
    using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec2, glm::vec3,
                               glm::vec4, Color, LocalRef>;

    struct ComponentData {
        const TypeInfo* type = nullptr;
        bool enabled = true;
        std::vector<std::pair<const FieldInfo*, Value>> fields;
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
    // wrong kind and references to paths that do not exist are errors.
    static std::optional<ObjectTemplate> Parse(std::string_view json, std::string_view source, std::string& error);
    // Describes the live hierarchy under `root`.
    static ObjectTemplate Capture(SceneObject& root);

    // Builds the objects: roots under `parent` (or at the scene root), the first root's name
    // followed by `rootSuffix`. Components are created only after every field of every object is
    // set. Returns the roots.
    std::vector<SceneObject*> Build(Transform* parent = nullptr, std::string_view rootSuffix = {}) const;

    const std::vector<Node>& Nodes() const { return m_nodes; }
    std::string_view Name() const { return m_nodes.empty() ? std::string_view{} : m_nodes[0].name; }

private:
    std::vector<Node> m_nodes;  // parents come before their children
};

// A copy of `original` and everything under it, named with the "(Clone)" suffix.
SceneObject* Instantiate(SceneObject& original, Transform* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& asset, Transform* parent = nullptr);

}  // namespace Vela::Engine
