/*
 * Converts field values to and from the JSON of template files, with a read and a write function
 * for each field kind. ReadFieldValue and WriteFieldValue pick the function from a table indexed
 * by kind, and lists call back into them for their items, so nested lists need no code of their
 * own. Readers check the shape of the JSON before they build a value, and a mismatch is returned
 * as a Failure with a readable text. References are resolved and written through the callbacks of
 * the context.
 */
#include "engine/core/FieldKinds.h"

#include <array>
#include <cfloat>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace Vela::Engine {
namespace {

using Json = nlohmann::json;

Failure Wrong(const ValueType& type) {
    const FieldKindOps& ops = KindOps(type.kind);
    return Failure{"expected " + std::string(ops.form) + " (a value of kind " + std::string(ops.name) + ")"};
}

// A finite number that fits the member (a float member refuses what a float cannot hold).
bool ReadNumber(const Json& j, bool singlePrecision, double& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return false;
    // FLT_MAX is about 3.4e38, so 1e39 passes for a double member but is refused for a float one.
    // Values too small for a float are not refused.
    if (singlePrecision && std::fabs(v) > FLT_MAX) return false;
    out = v;
    return true;
}

// Takes between minCount and N numbers and writes only as many elements as the array holds, so the
// caller's initial values stay in the rest. On failure some elements may already be overwritten;
// the callers drop the buffer then.
template <size_t N>
bool ReadFloats(const Json& j, size_t minCount, float (&out)[N]) {
    if (!j.is_array() || j.size() < minCount || j.size() > N) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        double v;
        if (!ReadNumber(j[i], true, v)) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}

template <size_t N>
Json WriteFloats(const float (&in)[N], size_t count = N) {
    Json j = Json::array();
    // Widening is exact, so a float survives a write and a read unchanged, though the text shows
    // more digits: 0.1f is written as 0.10000000149011612.
    for (size_t i = 0; i < count; ++i) j.push_back(static_cast<double>(in[i]));
    return j;
}

Result<FieldValue> ReadBool(const Json& j, const ValueType& t, const FieldReadContext&) {
    if (!j.is_boolean()) return Wrong(t);
    return FieldValue(j.get<bool>());
}
// As gives null when the value holds another type, so a value that does not match its field's kind
// ends as a Failure; the writers below that fetch a value test it the same way.
Result<Json> WriteBool(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    if (auto* p = v.As<bool>()) return Json(*p);
    return Wrong(t);
}

Result<FieldValue> ReadInt(const Json& j, const ValueType& t, const FieldReadContext&) {
    // The JSON library keeps parsed non-negative integers as unsigned, so this branch must come
    // first: 18446744073709551615 fetched as a signed 64-bit number would turn into -1 and could
    // pass the range test. With a maximum of 255, 300 is refused here.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(t.max))
            return Failure{std::to_string(u) + " is out of range (at most " + std::to_string(t.max) + ")"};
        return FieldValue(static_cast<std::int64_t>(u));
    }
    // Parsed negative integers get past this line. A number written as 3.0 is a float to the
    // library and is refused although it is whole.
    if (!j.is_number_integer()) return Wrong(t);
    const auto v = j.get<std::int64_t>();
    if (v < t.min || v > t.max)
        return Failure{std::to_string(v) + " is out of range (" + std::to_string(t.min) + " to " + std::to_string(t.max) + ")"};
    return FieldValue(v);
}
Result<Json> WriteInt(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    if (auto* p = v.As<std::int64_t>()) return Json(*p);
    return Wrong(t);
}

Result<FieldValue> ReadFloat(const Json& j, const ValueType& t, const FieldReadContext&) {
    double v;
    if (!ReadNumber(j, t.singlePrecision, v)) return Wrong(t);
    return FieldValue(v);
}
Result<Json> WriteFloat(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    if (auto* p = v.As<double>()) return Json(*p);
    return Wrong(t);
}

Result<FieldValue> ReadString(const Json& j, const ValueType& t, const FieldReadContext&) {
    if (!j.is_string()) return Wrong(t);
    return FieldValue(j.get<std::string>());
}
Result<Json> WriteString(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    if (auto* p = v.As<std::string>()) return Json(*p);
    return Wrong(t);
}

template <class Vec, size_t N>
Result<FieldValue> ReadVec(const Json& j, const ValueType& t, const FieldReadContext&) {
    float f[N];
    if (!ReadFloats(j, N, f)) return Wrong(t);
    Vec v;
    for (size_t i = 0; i < N; ++i) v[static_cast<int>(i)] = f[i];
    return FieldValue(v);
}
template <class Vec, size_t N>
Result<Json> WriteVec(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* p = v.As<Vec>();
    if (!p) return Wrong(t);
    float f[N];
    for (size_t i = 0; i < N; ++i) f[i] = (*p)[static_cast<int>(i)];
    return WriteFloats(f);
}

Result<FieldValue> ReadQuat(const Json& j, const ValueType& t, const FieldReadContext&) {
    float f[4];
    if (!ReadFloats(j, 4, f)) return Wrong(t);
    // The file puts w last while glm's constructor takes it first: the identity [0, 0, 0, 1]
    // becomes quat(1, 0, 0, 0). Nothing is normalized, so the four numbers are kept as given.
    return FieldValue(glm::quat(f[3], f[0], f[1], f[2]));
}
Result<Json> WriteQuat(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* q = v.As<glm::quat>();
    if (!q) return Wrong(t);
    float f[4] = {q->x, q->y, q->z, q->w};
    return WriteFloats(f);
}

Result<FieldValue> ReadColor(const Json& j, const ValueType& t, const FieldReadContext&) {
    // Preset to 1 because alpha may be missing: [1, 0, 0] yields opaque red. WriteColor writes all
    // four numbers, so it comes back as [1, 0, 0, 1].
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, 3, f)) return Wrong(t);
    return FieldValue(Color{f[0], f[1], f[2], f[3]});
}
Result<Json> WriteColor(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* c = v.As<Color>();
    if (!c) return Wrong(t);
    float f[4] = {c->r, c->g, c->b, c->a};
    return WriteFloats(f);
}

Result<FieldValue> ReadRect(const Json& j, const ValueType& t, const FieldReadContext&) {
    float f[4];
    if (!ReadFloats(j, 4, f)) return Wrong(t);
    return FieldValue(Rect{f[0], f[1], f[2], f[3]});
}
Result<Json> WriteRect(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* r = v.As<Rect>();
    if (!r) return Wrong(t);
    float f[4] = {r->x, r->y, r->width, r->height};
    return WriteFloats(f);
}

Result<FieldValue> ReadEnum(const Json& j, const ValueType& t, const FieldReadContext&) {
    const EnumInfo* info = t.Enum();
    if (!info) return Failure{"the field's enumeration is not registered"};
    if (j.is_string()) {
        if (const std::int64_t* number = info->NumberOf(j.get<std::string>())) return FieldValue(EnumValue{*number});
        return Failure{"\"" + j.get<std::string>() + "\" is not a value of " + info->name};
    }
    if (j.is_number_integer()) {
        const auto number = j.get<std::int64_t>();
        if (info->NameOf(number)) return FieldValue(EnumValue{number});
        return Failure{std::to_string(number) + " is not a value of " + info->name};
    }
    return Wrong(t);
}
Result<Json> WriteEnum(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* e = v.As<EnumValue>();
    if (!e) return Wrong(t);
    if (const EnumInfo* info = t.Enum())
        if (const std::string* name = info->NameOf(e->number)) return Json(*name);
    // Without a registered enumeration, or for a number it has no name for, the number itself is
    // written instead of failing the whole write.
    return Json(e->number);
}

Result<FieldValue> ReadList(const Json& j, const ValueType& t, const FieldReadContext& context) {
    if (!j.is_array()) return Wrong(t);
    const ValueType item = t.Item();
    FieldList list;
    list.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        auto value = ReadFieldValue(j[i], item, context);
        // One bad item fails the whole list. Nested lists chain their positions: a wrong value at
        // [2][0] is reported as "item 2: item 0: expected ...".
        if (!value) return Failure{"item " + std::to_string(i) + ": " + value.Error()};
        list.push_back(std::move(*value));
    }
    return FieldValue(std::move(list));
}
Result<Json> WriteList(const FieldValue& v, const ValueType& t, const FieldWriteContext& context) {
    auto* list = v.As<FieldList>();
    if (!list) return Wrong(t);
    const ValueType item = t.Item();
    Json j = Json::array();
    for (const FieldValue& value : *list) {
        auto written = WriteFieldValue(value, item, context);
        if (!written) return written;
        j.push_back(std::move(*written));
    }
    return j;
}

Result<FieldValue> ReadRef(const Json& j, const ValueType& t, const FieldReadContext& context) {
    if (j.is_null()) return FieldValue(RefValue{});
    const bool wantComponent = t.kind == FieldKind::ComponentRef;
    auto ref = j.is_object() ? j.find("ref") : j.end();
    if (ref == j.end() || !ref->is_string()) return Wrong(t);
    std::string componentType;
    if (wantComponent) {
        auto type = j.find("component");
        if (type == j.end() || !type->is_string()) return Failure{"a component reference needs \"component\""};
        componentType = type->get<std::string>();
    }
    // Extra keys are refused, so a misplaced one does not pass unnoticed: {"ref": "A",
    // "component": "Button"} has two entries and is wrong for an object reference.
    if (j.size() != (wantComponent ? 2u : 1u)) return Wrong(t);
    if (!context.resolveRef) return Failure{"references are not possible here"};
    const TypeInfo* found = nullptr;
    // The type name is passed only for component references; an object reference passes null
    // instead. The resolver reports the type it found through `found`, and if that stays null a
    // component reference fails below.
    auto resolved = context.resolveRef(ref->get<std::string>(), wantComponent ? &componentType : nullptr, &found);
    if (!resolved) return Failure{resolved.Error()};
    if (wantComponent) {
        const TypeInfo* target = t.Target();
        // The type that was found is tested, not the name in the file, so a component derived from
        // the field's target type passes as well.
        if (!found || !target || !found->IsA(*target))
            return Failure{"a " + componentType + " is not a " + (target ? target->name : std::string("registered type"))};
    }
    return FieldValue(*resolved);
}
Result<Json> WriteRef(const FieldValue& v, const ValueType& t, const FieldWriteContext& context) {
    auto* ref = v.As<RefValue>();
    if (!ref) return Wrong(t);
    // Null needs no callback, so it is written even where references are not possible; ReadRef
    // accepts null on the same terms.
    if (ref->IsNull()) return Json(nullptr);
    if (!context.writeRef) return Failure{"references are not possible here"};
    return context.writeRef(*ref);
}

Result<FieldValue> ReadAsset(const Json& j, const ValueType& t, const FieldReadContext&) {
    if (j.is_null()) return FieldValue(AssetPath{});
    if (!j.is_string()) return Wrong(t);
    return FieldValue(AssetPath{j.get<std::string>()});
}
Result<Json> WriteAsset(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* a = v.As<AssetPath>();
    if (!a) return Wrong(t);
    // An empty path is written as null, which ReadAsset turns back into an empty path.
    return a->path.empty() ? Json(nullptr) : Json(a->path);
}

// Kinds that live only while the program runs (a script's function, a byte buffer handed over,
// a value struct passed to a call) have no form in template files.
Result<FieldValue> ReadRuntimeOnly(const Json&, const ValueType& t, const FieldReadContext&) {
    return Failure{"a " + std::string(KindOps(t.kind).name) + " is not stored in templates"};
}
Result<Json> WriteRuntimeOnly(const FieldValue&, const ValueType& t, const FieldWriteContext&) {
    return Failure{"a " + std::string(KindOps(t.kind).name) + " is not stored in templates"};
}

Result<FieldValue> ReadTypeName(const Json& j, const ValueType& t, const FieldReadContext&) {
    if (j.is_null()) return FieldValue(TypeRef{});
    if (!j.is_string()) return Wrong(t);
    // The name is resolved while reading, so the type must be registered by then; the value keeps
    // a pointer to the type's information, not the name.
    const TypeInfo* type = TypeRegistry::Instance().Find(j.get<std::string>());
    if (!type) return Failure{"no registered type is named " + j.get<std::string>()};
    return FieldValue(TypeRef{type});
}
Result<Json> WriteTypeName(const FieldValue& v, const ValueType& t, const FieldWriteContext&) {
    auto* ref = v.As<TypeRef>();
    if (!ref) return Wrong(t);
    return ref->type ? Json(ref->type->name) : Json(nullptr);
}

// Indexed by FieldKind.
const std::array<FieldKindOps, kFieldKindCount> kKinds{{
    {"bool", "true or false", ReadBool, WriteBool},
    {"int", "an integer", ReadInt, WriteInt},
    {"float", "a finite number", ReadFloat, WriteFloat},
    {"string", "a string", ReadString, WriteString},
    {"vec2", "[x, y]", ReadVec<glm::vec2, 2>, WriteVec<glm::vec2, 2>},
    {"vec3", "[x, y, z]", ReadVec<glm::vec3, 3>, WriteVec<glm::vec3, 3>},
    {"vec4", "[x, y, z, w]", ReadVec<glm::vec4, 4>, WriteVec<glm::vec4, 4>},
    {"quat", "[x, y, z, w]", ReadQuat, WriteQuat},
    {"color", "[r, g, b] or [r, g, b, a]", ReadColor, WriteColor},
    {"rect", "[x, y, width, height]", ReadRect, WriteRect},
    {"enum", "a value's name or number", ReadEnum, WriteEnum},
    {"list", "an array", ReadList, WriteList},
    {"object reference", "null or {\"ref\": path}", ReadRef, WriteRef},
    {"component reference", "null or {\"ref\": path, \"component\": type}", ReadRef, WriteRef},
    {"asset", "an asset path or null", ReadAsset, WriteAsset},
    {"byte buffer", "nothing (byte buffers exist only at run time)", ReadRuntimeOnly, WriteRuntimeOnly},
    {"script function", "nothing (script functions exist only at run time)", ReadRuntimeOnly, WriteRuntimeOnly},
    {"type", "a registered type's name or null", ReadTypeName, WriteTypeName},
    {"value struct", "nothing (value structs are passed only at run time)", ReadRuntimeOnly, WriteRuntimeOnly},
    {"value", "nothing (values of any kind are passed only at run time)", ReadRuntimeOnly, WriteRuntimeOnly},
}};

}  // namespace

// Indexes the table without a range check: its rows must stand in the order of FieldKind, and a
// new kind needs its row at the matching position. A row left out at the end would still compile,
// as an empty entry.
const FieldKindOps& KindOps(FieldKind kind) { return kKinds[static_cast<size_t>(kind)]; }

std::string_view FieldKindName(FieldKind kind) { return KindOps(kind).name; }

// Has to name the same kinds as the table rows that use ReadRuntimeOnly. The answer is for the
// kind alone: a list counts as stored whatever its items are, and an item that cannot be stored
// fails when the list is read or written.
bool StoredInTemplates(FieldKind kind) {
    return kind != FieldKind::Bytes && kind != FieldKind::Function && kind != FieldKind::Struct && kind != FieldKind::Any;
}

Result<FieldValue> ReadFieldValue(const Json& j, const ValueType& type, const FieldReadContext& context) {
    return KindOps(type.kind).read(j, type, context);
}

Result<Json> WriteFieldValue(const FieldValue& v, const ValueType& type, const FieldWriteContext& context) {
    return KindOps(type.kind).write(v, type, context);
}

// Leaves the comparison to the held variants; nothing is converted between kinds here.
bool operator==(const FieldValue& a, const FieldValue& b) { return a.Variant() == b.Variant(); }

}  // namespace Vela::Engine
