#include "engine/core/ObjectTemplate.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace Vela::Engine {
namespace {

using Json = nlohmann::json;

struct ParseState {
    std::string_view source;
    std::string& error;
    std::vector<ObjectTemplate::Node>& nodes;
    std::vector<const Json*> nodeJson;
    std::map<std::string, int, std::less<>> byPath;

    bool Fail(const std::string& where, const std::string& what) {
        error = std::string(source) + ": " + where + ": " + what;
        return false;
    }
};

bool ReadFloats(const Json& j, size_t minCount, size_t maxCount, float* out) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool Flatten(ParseState& st, const Json& j, int parent, const std::string& parentPath) {
    if (!j.is_object()) return st.Fail(parentPath.empty() ? "objects" : parentPath, "an object must be a JSON object");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string())
        return st.Fail(parentPath.empty() ? "objects" : parentPath, "an object needs a \"name\" string");
    const std::string path = parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    static const char* kKeys[] = {"name", "active", "layer", "position", "rotation", "scale", "components", "children"};
    for (auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : kKeys) known = known || key == k;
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
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 31)
            return st.Fail(path, "\"layer\" must be an integer from 0 to 31");
        node.layer = it->get<int>();
    }
    if (auto it = j.find("position"); it != j.end() && !ReadFloats(*it, 3, 3, &node.position.x))
        return st.Fail(path, "\"position\" must be [x, y, z]");
    if (auto it = j.find("rotation"); it != j.end()) {
        glm::vec3 euler;
        if (!ReadFloats(*it, 3, 3, &euler.x)) return st.Fail(path, "\"rotation\" must be Euler angles [x, y, z] in degrees");
        node.rotation = Transform::EulerToQuat(euler);
    }
    if (auto it = j.find("scale"); it != j.end() && !ReadFloats(*it, 3, 3, &node.scale.x))
        return st.Fail(path, "\"scale\" must be [x, y, z]");

    const int index = static_cast<int>(st.nodes.size());
    st.nodes.push_back(std::move(node));
    st.nodeJson.push_back(&j);
    st.byPath.emplace(path, index);
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) return st.Fail(path, "\"children\" must be an array");
        for (auto& child : *it)
            if (!Flatten(st, child, index, path)) return false;
    }
    return true;
}

std::string NodePath(const std::vector<ObjectTemplate::Node>& nodes, int index) {
    std::string path = nodes[index].name;
    for (int p = nodes[index].parent; p >= 0; p = nodes[p].parent) path = nodes[p].name + "/" + path;
    return path;
}

bool ParseRef(ParseState& st, const std::string& where, const Json& j, bool wantComponent, ObjectTemplate::LocalRef& out) {
    out = {};
    if (j.is_null()) return true;
    auto ref = j.is_object() ? j.find("ref") : j.end();
    if (ref == j.end() || !ref->is_string())
        return st.Fail(where, wantComponent ? "expected null or {\"ref\": path, \"component\": type}"
                                            : "expected null or {\"ref\": path}");
    auto node = st.byPath.find(ref->get<std::string>());
    if (node == st.byPath.end()) return st.Fail(where, "no object at path \"" + ref->get<std::string>() + "\"");
    out.node = node->second;
    if (!wantComponent) return true;
    auto type = j.find("component");
    if (type == j.end() || !type->is_string()) return st.Fail(where, "a component reference needs \"component\"");
    const Json* target = st.nodeJson[out.node];
    if (auto comps = target->find("components"); comps != target->end() && comps->is_array()) {
        for (size_t i = 0; i < comps->size(); ++i) {
            const Json& c = (*comps)[i];
            if (c.is_object() && c.value("type", "") == type->get<std::string>()) {
                out.component = static_cast<int>(i);
                return true;
            }
        }
    }
    return st.Fail(where, "no component " + type->get<std::string>() + " on \"" + ref->get<std::string>() + "\"");
}

bool ParseValue(ParseState& st, const std::string& where, const FieldInfo& field, const Json& j,
                ObjectTemplate::Value& out) {
    auto wrong = [&] { return st.Fail(where, "expected a value of kind " + std::string(FieldKindName(field.kind))); };
    switch (field.kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) return wrong();
            out = j.get<bool>();
            return true;
        case FieldKind::Int:
            if (!j.is_number_integer()) return wrong();
            out = j.get<std::int64_t>();
            return true;
        case FieldKind::Float:
            if (!j.is_number()) return wrong();
            out = j.get<double>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) return wrong();
            out = j.get<std::string>();
            return true;
        case FieldKind::Vec2: {
            glm::vec2 v;
            if (!ReadFloats(j, 2, 2, &v.x)) return wrong();
            out = v;
            return true;
        }
        case FieldKind::Vec3: {
            glm::vec3 v;
            if (!ReadFloats(j, 3, 3, &v.x)) return wrong();
            out = v;
            return true;
        }
        case FieldKind::Vec4: {
            glm::vec4 v;
            if (!ReadFloats(j, 4, 4, &v.x)) return wrong();
            out = v;
            return true;
        }
        case FieldKind::Color: {
            Color c;
            if (!ReadFloats(j, 3, 4, &c.r)) return wrong();
            out = c;
            return true;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            ObjectTemplate::LocalRef ref;
            if (!ParseRef(st, where, j, field.kind == FieldKind::ComponentRef, ref)) return false;
            out = ref;
            return true;
        }
    }
    return wrong();
}

bool ParseComponents(ParseState& st, int index) {
    const Json& j = *st.nodeJson[index];
    auto comps = j.find("components");
    if (comps == j.end()) return true;
    const std::string path = NodePath(st.nodes, index);
    if (!comps->is_array()) return st.Fail(path, "\"components\" must be an array");
    for (auto& c : *comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return st.Fail(path, "a component needs a \"type\" string");
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type || !type->create) return st.Fail(path, "unknown component type \"" + typeName + "\"");
        ObjectTemplate::ComponentData data;
        data.type = type;
        for (auto& [key, value] : c.items()) {
            if (key == "type" || key == "fields") continue;
            if (key != "enabled") return st.Fail(path + " " + typeName, "unknown key \"" + key + "\"");
            if (!value.is_boolean()) return st.Fail(path + " " + typeName, "\"enabled\" must be true or false");
            data.enabled = value.get<bool>();
        }
        if (auto fields = c.find("fields"); fields != c.end()) {
            if (!fields->is_object()) return st.Fail(path + " " + typeName, "\"fields\" must be an object");
            for (auto& [key, value] : fields->items()) {
                const FieldInfo* field = type->FindField(key);
                const std::string where = path + " " + typeName + "." + key;
                if (!field) return st.Fail(where, "no such field");
                ObjectTemplate::Value v;
                if (!ParseValue(st, where, *field, value, v)) return false;
                data.fields.emplace_back(field, std::move(v));
            }
        }
        st.nodes[index].components.push_back(std::move(data));
    }
    return true;
}

FieldValue ToFieldValue(const ObjectTemplate::Value& v, const std::vector<SceneObject*>& made) {
    return std::visit(
        [&](const auto& x) -> FieldValue {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, ObjectTemplate::LocalRef>) {
                if (x.node < 0) return RefValue{x.external};
                SceneObject* o = made[x.node];
                if (x.component < 0) return RefValue{o->Id()};
                const auto& comps = o->Components();
                return RefValue{static_cast<size_t>(x.component) < comps.size() ? comps[x.component]->Id() : ObjectId{}};
            } else {
                return x;
            }
        },
        v);
}

}  // namespace

std::optional<ObjectTemplate> ObjectTemplate::Parse(std::string_view text, std::string_view source, std::string& error) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = std::string(source) + ": not valid JSON";
        return std::nullopt;
    }
    ObjectTemplate result;
    ParseState st{source, error, result.m_nodes, {}, {}};
    if (json.is_object() && json.contains("objects")) {
        if (!json["objects"].is_array()) {
            st.Fail("objects", "must be an array");
            return std::nullopt;
        }
        for (auto& root : json["objects"])
            if (!Flatten(st, root, -1, "")) return std::nullopt;
    } else if (!Flatten(st, json, -1, "")) {
        return std::nullopt;
    }
    for (int i = 0; i < static_cast<int>(result.m_nodes.size()); ++i)
        if (!ParseComponents(st, i)) return std::nullopt;
    return result;
}

ObjectTemplate ObjectTemplate::Capture(SceneObject& root) {
    ObjectTemplate result;
    std::map<std::uint32_t, std::pair<int, int>> where;  // object slot index -> (node, component)
    std::vector<SceneObject*> objects;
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
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&(*it)->Owner(), index});
    }
    for (size_t n = 0; n < objects.size(); ++n) {
        for (auto& component : objects[n]->Components()) {
            ComponentData data;
            data.type = &component->Type();
            data.enabled = component->Enabled();
            for (auto& field : data.type->fields) {
                FieldValue v = field.get(*component);
                Value value = std::visit(
                    [&](const auto& x) -> Value {
                        using X = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<X, RefValue>) {
                            LocalRef ref;
                            auto found = where.find(x.id.index);
                            if (x.id && ObjectTable::Instance().Resolve(x.id) && found != where.end()) {
                                ref.node = found->second.first;
                                ref.component = found->second.second;
                            } else {
                                ref.external = x.id;
                            }
                            return ref;
                        } else {
                            return x;
                        }
                    },
                    v);
                data.fields.emplace_back(&field, std::move(value));
            }
            result.m_nodes[n].components.push_back(std::move(data));
        }
    }
    return result;
}

std::vector<SceneObject*> ObjectTemplate::Build(Transform* parent, std::string_view rootSuffix) const {
    Engine& engine = Engine::Instance();
    std::vector<SceneObject*> made(m_nodes.size(), nullptr);
    std::vector<SceneObject*> roots;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        std::string name = i == 0 ? node.name + std::string(rootSuffix) : node.name;
        Transform* under = node.parent >= 0 ? &made[node.parent]->GetTransform() : parent;
        SceneObject* o = engine.CreateObject(std::move(name), under);
        o->m_activeSelf = node.active;
        o->m_layer = node.layer;
        o->GetTransform().SetLocalPosition(node.position);
        o->GetTransform().SetLocalRotation(node.rotation);
        o->GetTransform().SetLocalScale(node.scale);
        made[i] = o;
        if (node.parent < 0) roots.push_back(o);
        for (const ComponentData& data : node.components) {
            std::unique_ptr<Component> c = data.type->create();
            c->m_type = data.type;
            c->m_enabled = data.enabled;
            engine.Attach(*o, std::move(c), false);
        }
    }
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const auto& comps = made[i]->Components();
        for (size_t c = 0; c < m_nodes[i].components.size(); ++c)
            for (auto& [field, value] : m_nodes[i].components[c].fields) field->set(*comps[c], ToFieldValue(value, made));
    }
    // Creation callbacks only now, so each sees its fields and its siblings' fields set.
    std::vector<Ref<Component>> created;
    for (SceneObject* o : made)
        for (auto& c : o->Components()) created.emplace_back(c.get());
    for (auto& ref : created)
        if (Component* c = ref.Get()) engine.CreateComponent(*c);
    return roots;
}

SceneObject* Instantiate(SceneObject& original, Transform* parent) {
    auto roots = ObjectTemplate::Capture(original).Build(parent, "(Clone)");
    return roots.empty() ? nullptr : roots.front();
}

SceneObject* Instantiate(const ObjectTemplate& asset, Transform* parent) {
    auto roots = asset.Build(parent, "(Clone)");
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace Vela::Engine
