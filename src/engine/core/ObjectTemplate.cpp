/*
 * Converts object trees between JSON text, a flat list of nodes and live scene objects. `Parse`
 * fills the list in two passes, because a reference may name an object that comes later in the
 * file, and `ToJson` writes it back. `Capture` makes the same list from a live object.
 * `TemplateBuild` turns a list into objects in three phases: objects with their components, then
 * field values, then creation callbacks. The list keeps parents ahead of their children, and
 * inside it a reference is a node and component index that becomes an object id only while
 * building.
 */
#include "engine/core/ObjectTemplate.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/FieldKinds.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Engine {
namespace {

using Json = nlohmann::json;

constexpr const char* kNodeKeys[] = {"name",     "active", "layer",      "position",
                                     "rotation", "scale",  "components", "children"};

// Shared by both parsing passes. `nodeJson` runs parallel to `nodes` and points into the parsed
// document, which must therefore stay alive and unchanged until the second pass ends. `byPath` has
// a transparent comparator so that it can be searched with a `string_view`.
struct ParseState {
    std::string_view source;
    std::vector<ObjectTemplate::Node>& nodes;
    std::vector<const Json*> nodeJson;
    std::map<std::string, int, std::less<>> byPath;
    std::string error;

    // Names and keys come from the file: what is echoed is escaped and bounded.
    bool Fail(const std::string& where, const std::string& what) {
        // Returns false so that a parsing function can record the message and give up in one
        // statement; `Parse` then turns `error` into the failure.
        error = std::string(source) + ": " + EscapeForLog(where, 300) + ": " + EscapeForLog(what, 300);
        return false;
    }
};

bool ReadVec3(const Json& j, glm::vec3& out) {
    static const ValueType kVec3{FieldKind::Vec3};
    auto value = ReadFieldValue(j, kVec3, {});
    if (!value) return false;
    out = *value->As<glm::vec3>();
    return true;
}

Json WriteVec3(glm::vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// Deeper hierarchies than any UI or level needs: the walk recurses per level and every object's
// path repeats its ancestors', so a file nested without end must stop here rather than exhaust
// the stack or the memory.
constexpr int kMaxTemplateDepth = 256;

// First pass: appends this object, then its children, depth first. An object "A" with children "B"
// and "C" gives nodes A, B, C with parents -1, 0, 0 and paths "A", "A/B", "A/C".
bool Flatten(ParseState& st, const Json& j, int parent, const std::string& parentPath, int depth = 1) {
    // The object's own name is not known yet, so these first errors name its parent, or "objects"
    // for a root.
    const std::string& where = parentPath.empty() ? std::string("objects") : parentPath;
    if (depth > kMaxTemplateDepth)
        return st.Fail(where,
                       "objects are nested deeper than " + std::to_string(kMaxTemplateDepth) + " levels");
    if (!j.is_object()) return st.Fail(where, "an object must be a JSON object");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string()) return st.Fail(where, "an object needs a \"name\" string");
    const std::string path =
        parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    // Unknown keys are errors, so a misspelt "postion" is reported instead of leaving the object
    // at its default place.
    for (auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : kNodeKeys) known = known || key == k;
        if (!known) return st.Fail(path, "unknown key \"" + key + "\"");
    }
    ObjectTemplate::Node node;
    node.name = name->get<std::string>();
    node.parent = parent;
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) return st.Fail(path, "\"active\" must be true or false");
        node.active = it->get<bool>();
    }
    if (auto it = j.find("layer"); it != j.end()) {
        // The type test must come first, since reading a string or an array as a number would
        // throw. A value written as 3.0 is a float in JSON and is refused too.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31)
            return st.Fail(path, "\"layer\" must be an integer from 0 to 31");
        node.layer = it->get<int>();
    }
    if (auto it = j.find("position"); it != j.end() && !ReadVec3(*it, node.position))
        return st.Fail(path, "\"position\" must be [x, y, z]");
    if (auto it = j.find("rotation"); it != j.end()) {
        glm::vec3 euler;
        if (!ReadVec3(*it, euler))
            return st.Fail(path, "\"rotation\" must be Euler angles [x, y, z] in degrees");
        // The file holds degrees, the node a quaternion; `ToJson` converts back.
        node.rotation = Transform::EulerToQuat(euler);
    }
    if (auto it = j.find("scale"); it != j.end() && !ReadVec3(*it, node.scale))
        return st.Fail(path, "\"scale\" must be [x, y, z]");

    // The node goes in before the recursion, so a parent's index is always lower than its
    // children's. `ToJson` and `TemplateBuild::Step` both depend on that order.
    const int index = static_cast<int>(st.nodes.size());
    st.nodes.push_back(std::move(node));
    st.nodeJson.push_back(&j);
    // `emplace` keeps an existing entry, so when siblings share a name the path leads to the first
    // of them.
    st.byPath.emplace(path, index);
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) return st.Fail(path, "\"children\" must be an array");
        for (auto& child : *it)
            if (!Flatten(st, child, index, path, depth + 1)) return false;
    }
    return true;
}

// Template-local references: a path of the template, and a component type on that node.
FieldReadContext RefReader(ParseState& st) {
    FieldReadContext context;
    // Holds `st` by reference, so the context must not outlive it. Without a component type the
    // result names the object itself and `component` is left at its default.
    context.resolveRef = [&st](std::string_view path, const std::string* componentType,
                               const TypeInfo** typeOut) -> Result<RefValue> {
        auto node = st.byPath.find(path);
        if (node == st.byPath.end()) return Failure{"no object at path \"" + std::string(path) + "\""};
        RefValue ref;
        ref.node = node->second;
        if (!componentType) return ref;
        // Searches the JSON and not the node's `components`, which are still empty for nodes the
        // second pass has not reached. The position in the array can serve as the component index
        // because `ParseComponents` adds one entry per element, in order, or fails.
        const Json* target = st.nodeJson[ref.node];
        if (auto comps = target->find("components"); comps != target->end() && comps->is_array()) {
            for (size_t i = 0; i < comps->size(); ++i) {
                const Json& c = (*comps)[i];
                if (c.is_object() && c.value("type", "") == *componentType) {
                    ref.component = static_cast<int>(i);
                    *typeOut = TypeRegistry::Instance().Find(*componentType);
                    return ref;
                }
            }
        }
        return Failure{"no component " + *componentType + " on \"" + std::string(path) + "\""};
    };
    return context;
}

// Second pass, one node per call. It needs the finished `byPath`, since a field may refer to an
// object anywhere in the file.
bool ParseComponents(ParseState& st, int index, const FieldReadContext& refs) {
    const Json& j = *st.nodeJson[index];
    auto comps = j.find("components");
    if (comps == j.end()) return true;
    const std::string path = [&] {
        std::string p = st.nodes[index].name;
        // Walks up to the root, whose parent is -1, putting each ancestor's name in front.
        for (int at = st.nodes[index].parent; at >= 0; at = st.nodes[at].parent)
            p = st.nodes[at].name + "/" + p;
        return p;
    }();
    if (!comps->is_array()) return st.Fail(path, "\"components\" must be an array");
    const TypeInfo* componentBase = TypeRegistry::Instance().Find("Component");
    for (auto& c : *comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return st.Fail(path, "a component needs a \"type\" string");
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        // `TemplateBuild::Step` casts what `create` returns to `Component` without a check, so a
        // type that does not derive from it has to be refused here.
        if (!type || !type->Creatable() || !componentBase || !type->IsA(*componentBase))
            return st.Fail(path, "unknown component type \"" + typeName + "\"");
        ObjectTemplate::ComponentData data;
        data.type = type;
        for (auto& [key, value] : c.items()) {
            if (key == "type" || key == "fields") continue;
            if (key != "enabled") return st.Fail(path + " " + typeName, "unknown key \"" + key + "\"");
            if (!value.is_boolean())
                return st.Fail(path + " " + typeName, "\"enabled\" must be true or false");
            data.enabled = value.get<bool>();
        }
        if (auto fields = c.find("fields"); fields != c.end()) {
            if (!fields->is_object()) return st.Fail(path + " " + typeName, "\"fields\" must be an object");
            for (auto& [key, value] : fields->items()) {
                const FieldInfo* field = type->FindField(key);
                const std::string where = path + " " + typeName + "." + key;
                if (!field) return st.Fail(where, "no such field");
                auto v = ReadFieldValue(value, field->type, refs);
                if (!v) return st.Fail(where, v.Error());
                // Only fields present in the file are stored; the build leaves the others as the
                // component's `create` made them.
                data.fields.emplace_back(field, std::move(*v));
            }
        }
        st.nodes[index].components.push_back(std::move(data));
    }
    return true;
}

// The live value of a template value: local references become the ids of the made objects.
FieldValue Resolve(FieldValue value, const std::vector<Ref<SceneObject>>& made) {
    // `value` is a copy, so the template keeps its local references and can be built again.
    // References that are not local pass through unchanged.
    ForEachRef(value, [&](RefValue& ref) {
        if (!ref.IsLocal()) return;
        // Stays null when the target was destroyed during the build or has no component at that
        // index, so the field is given a null reference.
        ObjectId id;
        if (SceneObject* o = made[static_cast<size_t>(ref.node)].Get()) {
            if (ref.component < 0)
                id = o->Id();
            else if (static_cast<size_t>(ref.component) < o->Components().size())
                id = o->Components()[ref.component]->Id();
        }
        ref = RefValue{id};
    });
    return value;
}

}  // namespace

Result<ObjectTemplate> ObjectTemplate::Parse(std::string_view text, std::string_view source) {
    // The last argument turns exceptions off: bad input comes back as a discarded value, tested on
    // the next line.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return Failure{std::string(source) + ": not valid JSON"};
    ObjectTemplate result;
    ParseState st{source, result.m_nodes, {}, {}, {}};
    // Two shapes are accepted: a scene, whose sole key "objects" holds an array of roots, or a
    // single object that is itself the root. In both, a root gets parent -1 and an empty parent
    // path.
    if (json.is_object() && json.contains("objects")) {
        if (json.size() != 1) return Failure{std::string(source) + ": a scene holds only \"objects\""};
        if (!json["objects"].is_array()) return Failure{std::string(source) + ": objects: must be an array"};
        for (auto& root : json["objects"])
            if (!Flatten(st, root, -1, "")) return Failure{st.error};
    } else if (!Flatten(st, json, -1, "")) {
        return Failure{st.error};
    }
    // Created only after `Flatten` has covered the whole input, so a reference to a later object
    // is found as well as one to an earlier object.
    const FieldReadContext refs = RefReader(st);
    for (int i = 0; i < static_cast<int>(result.m_nodes.size()); ++i)
        if (!ParseComponents(st, i, refs)) return Failure{st.error};
    return result;
}

std::string ObjectTemplate::NodePath(int index) const {
    std::string path = m_nodes[index].name;
    for (int p = m_nodes[index].parent; p >= 0; p = m_nodes[p].parent) path = m_nodes[p].name + "/" + path;
    return path;
}

Result<std::string> ObjectTemplate::ToJson() const {
    FieldWriteContext refs;
    // Writes a reference as a path, plus the component's type name when it points at a component:
    // the form that the reader made by `RefReader` looks up. An object outside the template has no
    // such path, so it makes the whole conversion fail.
    refs.writeRef = [this](const RefValue& ref) -> Result<Json> {
        if (!ref.IsLocal() || static_cast<size_t>(ref.node) >= m_nodes.size())
            return Failure{"refers to an object outside the template"};
        Json j{{"ref", NodePath(ref.node)}};
        if (ref.component >= 0) {
            const auto& comps = m_nodes[ref.node].components;
            if (static_cast<size_t>(ref.component) >= comps.size())
                return Failure{"refers to a missing component"};
            j["component"] = comps[ref.component].type->name;
        }
        return j;
    };
    std::vector<Json> nodes(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        Json& j = nodes[i];
        j["name"] = node.name;
        // Values equal to the defaults are left out, so an active object on layer 0 with an
        // identity transform and no components or children is written as just its name.
        if (!node.active) j["active"] = false;
        if (node.layer != 0) j["layer"] = node.layer;
        if (node.position != glm::vec3(0.0f)) j["position"] = WriteVec3(node.position);
        if (node.rotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
            j["rotation"] = WriteVec3(Transform::QuatToEuler(node.rotation));
        if (node.scale != glm::vec3(1.0f)) j["scale"] = WriteVec3(node.scale);
        for (const ComponentData& data : node.components) {
            Json c{{"type", data.type->name}};
            if (!data.enabled) c["enabled"] = false;
            Json fields = Json::object();
            for (auto& [field, value] : data.fields) {
                auto written = WriteFieldValue(value, field->type, refs);
                if (!written)
                    return Failure{NodePath(static_cast<int>(i)) + " " + data.type->name + "." + field->name +
                                   ": " + written.Error()};
                fields[field->name] = std::move(*written);
            }
            if (!fields.empty()) c["fields"] = std::move(fields);
            // The key is created by the first `push_back`, which turns a null value into an array;
            // a node without components gets no "components" key.
            j["components"].push_back(std::move(c));
        }
    }
    // Children into their parents, from the last node back, so every child is complete first.
    std::vector<Json> roots;
    // Children have higher indexes than their parent, so going backwards moves a node only after
    // its own children are inside it. Inserting at the front restores the order: of children 1 and
    // 2, number 2 goes in first and 1 is then put before it.
    for (size_t i = m_nodes.size(); i-- > 0;) {
        if (m_nodes[i].parent < 0) {
            roots.insert(roots.begin(), std::move(nodes[i]));
            continue;
        }
        Json& children = nodes[m_nodes[i].parent]["children"];
        if (!children.is_array()) children = Json::array();
        children.insert(children.begin(), std::move(nodes[i]));
    }
    // A single root is written bare, other counts under "objects"; `Parse` reads both shapes.
    if (roots.size() == 1) return roots[0].dump(2);
    return Json{{"objects", roots}}.dump(2);
}

ObjectTemplate ObjectTemplate::Capture(SceneObject& root) {
    ObjectTemplate result;
    // The slot index alone is enough as a key, because live objects never share a slot. A
    // component index of -1 stands for the object itself.
    std::map<std::uint32_t, std::pair<int, int>> where;  // object slot index -> (node, component)
    std::vector<SceneObject*> objects;
    // An explicit stack replaces recursion, so the depth of the live hierarchy does not use up the
    // call stack.
    std::vector<std::pair<SceneObject*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        auto [o, parent] = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(result.m_nodes.size());
        Node node;
        node.name = o->Name();
        node.parent = parent;
        node.active = o->ActiveSelf();
        node.layer = o->Layer();
        node.position = o->GetTransform().LocalPosition();
        node.rotation = o->GetTransform().LocalRotation();
        node.scale = o->GetTransform().LocalScale();
        result.m_nodes.push_back(std::move(node));
        objects.push_back(o);
        where[o->Id().index] = {index, -1};
        for (size_t c = 0; c < o->Components().size(); ++c)
            where[o->Components()[c]->Id().index] = {index, static_cast<int>(c)};
        const auto& children = o->GetTransform().Children();
        // Pushed last to first so that the first child is popped next. That gives the same order
        // as `Flatten`: a node, then its whole subtree, then its next sibling.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({&(*it)->Owner(), index});
    }
    // Fields are read in a second loop, once `where` knows the whole tree; a reference to an
    // object visited later would otherwise not be recognised as local.
    for (size_t n = 0; n < objects.size(); ++n) {
        for (auto& component : objects[n]->Components()) {
            ComponentData data;
            data.type = &component->Type();
            data.enabled = component->Enabled();
            for (const FieldInfo* field : data.type->AllFields()) {
                if (!StoredInTemplates(field->type.kind)) continue;
                FieldValue value = field->get(*component);
                ForEachRef(value, [&](RefValue& ref) {
                    auto found = where.find(ref.id.index);
                    // References into the tree become local indexes, so a copy points at its own
                    // parts; references to objects outside keep their id. The `Resolve` test is
                    // needed because a stale id may have the slot index of a newer object in this
                    // tree, which would then be taken for the target.
                    if (ref.id && ObjectTable::Instance().Resolve(ref.id) && found != where.end())
                        ref = RefValue{{}, found->second.first, found->second.second};
                });
                data.fields.emplace_back(field, std::move(value));
            }
            result.m_nodes[n].components.push_back(std::move(data));
        }
    }
    return result;
}

std::vector<Ref<SceneObject>> ObjectTemplate::Build(Ref<SceneObject> parent,
                                                    std::string_view rootSuffix) const {
    // The whole build in one go; the template outlives the call, so it is borrowed, not shared.
    TemplateBuild build(std::shared_ptr<const ObjectTemplate>(std::shared_ptr<const ObjectTemplate>{}, this),
                        parent, std::string(rootSuffix));
    // With this budget one call runs through all the phases, so the loop body has nothing to do.
    while (!build.Step(SIZE_MAX)) {
    }
    return build.Roots();
}

// ---- stepwise build ---------------------------------------------------------------------------

TemplateBuild::TemplateBuild(std::shared_ptr<const ObjectTemplate> asset, Ref<SceneObject> parent,
                             std::string rootSuffix)
    : m_asset(std::move(asset)), m_parent(parent), m_rootSuffix(std::move(rootSuffix)) {
    m_made.reserve(m_asset->m_nodes.size());
}

TemplateBuild::~TemplateBuild() {
    // Removes the objects of a build dropped halfway. After a finished build the phase is `Done`
    // and they stay.
    Cancel();
}

float TemplateBuild::Progress() const {
    const size_t nodes = m_asset->m_nodes.size();
    // With 4 nodes the total is 9: all objects made is 4/9, two nodes' fields as well is 6/9, and
    // all fields set is 8/9. Only the creation step brings it to 1. An empty template counts as
    // complete.
    if (m_phase == Phase::Done || nodes == 0) return 1.0f;
    // Objects and fields are the work; the final creation step counts as the last part.
    const size_t done = m_phase == Phase::Objects  ? m_next
                        : m_phase == Phase::Fields ? nodes + m_next
                                                   : 2 * nodes;
    return static_cast<float>(done) / static_cast<float>(2 * nodes + 1);
}

void TemplateBuild::Cancel() {
    if (m_phase == Phase::Done) return;
    // Set before anything is destroyed, so a further call, such as the one from the destructor,
    // returns at once.
    m_phase = Phase::Done;
    Engine* engine = Engine::Current();
    if (!engine) return;
    // Goes through handles, latest root first; a root that something else has already destroyed
    // gives null and is skipped.
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        if (SceneObject* root = it->Get()) engine->DestroyImmediate(*root);
    m_roots.clear();
    m_made.clear();
}

// One unit is one node in either of the first two phases. Returns true when the build is over,
// whether finished or cancelled. With 3 nodes and 2 units per call: the first call makes two
// objects, the second makes the third and sets the first node's fields, the third sets the other
// two, and the fourth runs the creation step and returns true.
bool TemplateBuild::Step(size_t units) {
    Engine& engine = Engine::Instance();
    const auto& nodes = m_asset->m_nodes;
    // Zero counts as one, so a caller that loops until true always gets there.
    size_t budget = units == 0 ? 1 : units;
    while (m_phase == Phase::Objects && budget > 0) {
        if (m_next == nodes.size()) {
            m_phase = Phase::Fields;
            m_next = 0;
            break;
        }
        const ObjectTemplate::Node& node = nodes[m_next];
        // The parent's entry in `m_made` exists already, because parents come first in the list.
        // Roots go under `m_parent`, which may be null, so the check below applies only to nodes
        // with a parent in the template.
        Ref<SceneObject> under = node.parent >= 0 ? m_made[node.parent] : m_parent;
        if (node.parent >= 0 && !under) {
            // Something destroyed a half-built object: nothing more can be built.
            Cancel();
            return true;
        }
        // The suffix goes to the first node only; further roots of a scene keep their plain names.
        std::string name = m_next == 0 ? node.name + m_rootSuffix : node.name;
        Ref<SceneObject> made = engine.CreateObject(std::move(name), under);
        SceneObject& o = *made;
        o.m_building = true;
        o.m_activeSelf = node.active;
        o.m_layer = node.layer;
        o.GetTransform().SetLocalPose(node.position, node.rotation, node.scale);
        for (const ObjectTemplate::ComponentData& data : node.components) {
            std::unique_ptr<Object> object = data.type->create();
            // Ownership passes from the `Object` pointer to a `Component` one. The cast holds
            // because `ParseComponents` accepts only types derived from `Component` and `Capture`
            // takes them from live components.
            std::unique_ptr<Component> c(static_cast<Component*>(object.release()));
            c->m_enabled = data.enabled;
            engine.Attach(o, std::move(c), false);
        }
        m_made.push_back(made);
        if (node.parent < 0) m_roots.push_back(made);
        ++m_next;
        --budget;
    }
    // Starts only when `m_made` has an entry for each node, so `Resolve` can turn a reference to
    // any of them into an id.
    while (m_phase == Phase::Fields && budget > 0) {
        if (m_next == nodes.size()) {
            m_phase = Phase::Create;
            break;
        }
        // An object destroyed since it was made is passed over, but still uses up a unit.
        if (SceneObject* o = m_made[m_next].Get()) {
            const auto& comps = o->Components();
            const auto& data = nodes[m_next].components;
            // Stored data and live components are matched by position, and both lengths are
            // checked because the object may have changed between steps. A field that cannot be
            // set is logged and the build goes on.
            for (size_t c = 0; c < data.size() && c < comps.size(); ++c)
                for (auto& [field, value] : data[c].fields)
                    if (auto set = field->set(*comps[c], Resolve(value, m_made)); !set)
                        Log::Error(o->Path() + ": " + set.Error());
        }
        ++m_next;
        --budget;
    }
    // False here means the budget ran out and work remains.
    if (m_phase != Phase::Create) return m_phase == Phase::Done;
    // Creation callbacks only now, all in one step, so each sees its fields and its siblings' set.
    m_phase = Phase::Done;
    // Handles are gathered before the first callback, since a callback may add or destroy
    // components and upset a walk over the live lists. Each handle is tested again before use, so
    // a component destroyed by an earlier callback is skipped. `m_building` is cleared on all the
    // objects before the first callback runs.
    std::vector<Ref<Component>> created;
    for (auto& ref : m_made) {
        if (SceneObject* o = ref.Get()) {
            o->m_building = false;
            for (auto& c : o->Components()) created.emplace_back(c.get());
        }
    }
    for (auto& ref : created)
        if (Component* c = ref.Get()) engine.CreateComponent(*c);
    return true;
}

Ref<SceneObject> Instantiate(SceneObject& original, Ref<SceneObject> parent) {
    // The captured template is a temporary that lasts until the end of this statement, long enough
    // for `Build`, which only borrows it.
    auto roots = ObjectTemplate::Capture(original).Build(parent, "(Clone)");
    // A build that was cancelled midway has no roots left, which gives a null handle.
    return roots.empty() ? Ref<SceneObject>() : roots.front();
}

Ref<SceneObject> Instantiate(const ObjectTemplate& asset, Ref<SceneObject> parent) {
    // Several roots may be built, but only the first is returned.
    auto roots = asset.Build(parent, "(Clone)");
    return roots.empty() ? Ref<SceneObject>() : roots.front();
}

}  // namespace Vela::Engine
