/*
 * Converts between Lua stack slots and the engine's FieldValue, in both directions, and manages
 * the userdata handles that stand for engine objects. Reading goes through LuaSource for single
 * arguments and through ReadAny and ReadComposite for typed data; those two call each other, so
 * lists and structs nest. Pushing mirrors this with LuaSink, PushAny and PushComposite. A failed
 * read yields false or an empty optional and leaves the stack height as it was, while a push adds
 * one value. Object handles carry ids rather than pointers and are looked up in the object table
 * at each use.
 */
#include "lua/binding/LuaValues.h"

#include <cmath>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "lua/binding/LuaFunction.h"

namespace Qorvn::Binding {

using namespace Vela::Engine;

namespace {

// This is 2^63, the first double too large for int64. Comparing magnitudes strictly below it keeps
// the casts defined; it also leaves out -2^63.
constexpr double kInt64Bound = 9.2233720368547758e18;

const char* const kVectorKeys[] = {"x", "y", "z", "w"};
const char* const kColorKeys[] = {"r", "g", "b", "a"};
const char* const kRectKeys[] = {"x", "y", "width", "height"};

// Reads up to `count` numbers from the named keys of a table (or its array part); `least` must be
// present.
bool ReadNumbers(lua_State* L, int index, const char* const* keys, int count, int least, float* out) {
    if (!lua_istable(L, index)) return false;
    // A negative index counts from the top and would point elsewhere after the pushes below, so it
    // is made absolute.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    for (int i = 0; i < count; ++i) {
        lua_getfield(L, index, keys[i]);
        // Each component falls back on its own, so {1, 2} and {x = 1, y = 2} read alike, and so
        // does the mixed {1, y = 2}, whose x comes from position 1.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_rawgeti(L, index, i + 1);
        }
        if (lua_type(L, -1) == LUA_TNUMBER) {
            out[i] = static_cast<float>(lua_tonumber(L, -1));
        } else if (!lua_isnil(L, -1) || i < least) {
            // A value that is not a number fails even for an optional component. A missing
            // optional one leaves `out[i]` untouched, so the caller's initial value serves as its
            // default.
            lua_pop(L, 1);
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

// Leaves one new table on the stack, keyed by name only; passing LUA_NOREF as `meta` leaves it
// without a metatable.
void PushNumbers(LuaContext& context, const char* const* keys, const float* values, int count, int meta) {
    lua_State* L = context.L;
    lua_createtable(L, 0, count);
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, keys[i]);
    }
    if (meta != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
        lua_setmetatable(L, -2);
    }
}

// Tables nest at most this deep as values of any kind (a table holding itself ends there).
constexpr int kMaxValueDepth = 32;

// A value of whatever kind the Lua value is: numbers that are integers as integers, arrays as
// lists, class tables as types.
std::optional<FieldValue> ReadUntyped(LuaContext& context, int index, int depth) {
    lua_State* L = context.L;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE: return FieldValue{};
        case LUA_TBOOLEAN: return FieldValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, index);
            // 3.0 becomes the integer 3 and 2.5 stays a double. NaN fails the first test and
            // infinity the second, so both stay doubles.
            if (std::trunc(d) == d && std::fabs(d) < kInt64Bound) return FieldValue(static_cast<std::int64_t>(d));
            return FieldValue(d);
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return FieldValue(std::string(text, length));
        }
        case LUA_TFUNCTION: return FieldValue(MakeScriptFunction(context, index));
        case LUA_TUSERDATA:
            // A handle whose object is gone becomes an empty reference here; userdata of another
            // kind is refused.
            if (ObjectBox* box = ToBox(L, index)) return FieldValue(RefValue{Resolve(*box) ? box->id : ObjectId{}});
            return std::nullopt;
        case LUA_TTABLE: {
            // Tested before the list reading, since a class table is a table too and would
            // otherwise be read as a list.
            if (const TypeInfo* type = ToType(L, index)) return FieldValue(TypeRef{type});
            // The outermost table has depth 0, so 32 nested levels are read and a table at depth
            // 32 makes the whole value fail.
            if (depth >= kMaxValueDepth) return std::nullopt;
            // Only the array part counts: {x = 1} has length 0 and gives an empty list, its named
            // key ignored.
            const int count = static_cast<int>(lua_objlen(L, index));
            FieldList list;
            list.reserve(static_cast<size_t>(count));
            for (int i = 1; i <= count; ++i) {
                lua_rawgeti(L, index, i);
                // The item's absolute index is passed because ReadUntyped, unlike ReadAny, does
                // not convert negative ones.
                auto item = ReadUntyped(context, lua_gettop(L), depth + 1);
                lua_pop(L, 1);
                if (!item) return std::nullopt;
                list.push_back(std::move(*item));
            }
            return FieldValue(std::move(list));
        }
        default: return std::nullopt;
    }
}

std::optional<FieldValue> ReadAny(LuaContext& context, int index, const ValueType& type) {
    lua_State* L = context.L;
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    // Views the one slot as an argument run of length 1, so that list items and struct fields
    // follow the same conversion rules as call arguments.
    LuaSource single(context, index, 1);
    switch (type.kind) {
        case FieldKind::Any: return ReadUntyped(context, index, 0);
        case FieldKind::Bool: {
            bool b;
            if (single.Bool(0, b)) return FieldValue(b);
            return std::nullopt;
        }
        case FieldKind::Int: {
            std::int64_t i;
            // Out of range numbers are refused, not clamped: with limits 0 and 255, 256 gives no
            // value.
            if (single.Integer(0, i) && i >= type.min && i <= type.max) return FieldValue(i);
            return std::nullopt;
        }
        case FieldKind::Float: {
            double d;
            if (single.Number(0, d)) return FieldValue(d);
            return std::nullopt;
        }
        case FieldKind::String: {
            std::string_view s;
            if (single.String(0, s)) return FieldValue(std::string(s));
            return std::nullopt;
        }
        case FieldKind::Bytes: {
            std::string_view s;
            // Lua strings may hold zero bytes; the view carries its length, so they are copied
            // whole.
            if (single.String(0, s)) return FieldValue(Bytes(s.begin(), s.end()));
            return std::nullopt;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            ObjectId id;
            // Nil succeeds here with an empty id, and a destroyed object's handle succeeds as
            // well; only other kinds of value fail.
            if (single.ObjectHandle(0, id)) return FieldValue(RefValue{id});
            return std::nullopt;
        }
        case FieldKind::Function: {
            ScriptFunction f;
            if (single.Function(0, f)) return FieldValue(f);
            return std::nullopt;
        }
        case FieldKind::Type: {
            const TypeInfo* t = nullptr;
            if (single.Type(0, t)) return FieldValue(TypeRef{t});
            return std::nullopt;
        }
        default:
            return ReadComposite(context, index, type);
    }
}

// Tries the plain alternatives first and leaves vectors, lists and the like to PushComposite. The
// declared `type` matters only there, where it tells a struct from a list; the local sink's count
// is not used.
void PushAny(LuaContext& context, const FieldValue& value, const ValueType& type) {
    LuaSink sink(context);
    if (value.IsEmpty()) return sink.Nil();
    if (auto* b = value.As<bool>()) return sink.Bool(*b);
    if (auto* i = value.As<std::int64_t>()) return sink.Integer(*i);
    if (auto* d = value.As<double>()) return sink.Number(*d);
    if (auto* s = value.As<std::string>()) return sink.String(*s);
    if (auto* bytes = value.As<Bytes>()) return sink.Bytes(*bytes);
    if (auto* ref = value.As<RefValue>()) return sink.ObjectHandle(ObjectTable::Instance().Resolve(ref->id));
    if (auto* f = value.As<ScriptFunction>()) return sink.Function(*f);
    if (auto* t = value.As<TypeRef>()) return sink.Type(t->type);
    PushComposite(context, value, type);
}

}  // namespace

ObjectBox* ToBox(lua_State* L, int index) {
    // Non-null for userdata only; a light userdata has length 0, so the length check keeps it out
    // before its pointer is read.
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
    if (!box || lua_objlen(L, index) != sizeof(ObjectBox)) return nullptr;
    // Another library's userdata may have the same size, so the marker has to match as well.
    return box->magic == ObjectBox::kMagic ? box : nullptr;
}

// The type index is stored in the box itself, so the type can still be named after the object is
// destroyed.
const TypeInfo* BoxType(const ObjectBox& box) {
    const auto& types = TypeRegistry::Instance().Types();
    return box.typeIndex < types.size() ? types[box.typeIndex].get() : nullptr;
}

Object* Resolve(const ObjectBox& box) {
    static const TypeInfo& component = TypeOf<Component>();
    const ObjectTable::Slot* slot = ObjectTable::Instance().Find(box.id);
    if (!slot || slot->doomed || !slot->type) return nullptr;
    // A component can already be in destruction while its slot is not marked doomed, so it is
    // asked directly. The IsA test must come first, since it is what permits the cast.
    if (slot->type->IsA(component) && static_cast<Component*>(slot->object)->IsDestroying()) return nullptr;
    return slot->object;
}

void PushObject(LuaContext& context, Object* object) {
    lua_State* L = context.L;
    const TypeInfo* type = object ? object->TypePtr() : nullptr;
    // Null objects, and types with no metatable in this context, reach the script as nil.
    if (!type || type->index >= context.metatables.size() || context.metatables[type->index] == LUA_NOREF) {
        lua_pushnil(L);
        return;
    }
    const ObjectId id = object->Id();
    lua_rawgeti(L, LUA_REGISTRYINDEX, context.objectCache);
    lua_rawgeti(L, -1, static_cast<int>(id.index));
    // The cache is keyed by slot index alone, and a slot can be used again for a later object.
    // Comparing the full id keeps an old handle from being returned for the new object; on a
    // mismatch a fresh box overwrites the entry.
    if (ObjectBox* cached = ToBox(L, -1); cached && cached->id == id) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
    *box = ObjectBox{ObjectBox::kMagic, type->index, id};
    lua_rawgeti(L, LUA_REGISTRYINDEX, context.metatables[type->index]);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    // The stack holds cache, box and a copy of the box. Storing pops the copy, and the remove
    // below takes out the cache, leaving just the box.
    lua_rawseti(L, -3, static_cast<int>(id.index));
    lua_remove(L, -2);
}

const TypeInfo* ToType(lua_State* L, int index) {
    if (lua_istable(L, index)) {
        lua_getfield(L, index, "__typeinfo");
        // An ordinary table has no such field, and lua_touserdata gives null for the nil found
        // there, so it reads as no type.
        auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return type;
    }
    // The exact type is checked, so a number is not taken as a name.
    if (lua_type(L, index) == LUA_TSTRING) return TypeRegistry::Instance().Find(lua_tostring(L, index));
    return nullptr;
}

void PushType(LuaContext& context, const TypeInfo* type) {
    if (!type || type->index >= context.classTables.size() || context.classTables[type->index] == LUA_NOREF) {
        lua_pushnil(context.L);
        return;
    }
    lua_rawgeti(context.L, LUA_REGISTRYINDEX, context.classTables[type->index]);
}

// A position past the passed arguments counts as nil, so omitted trailing arguments and explicit
// nils read the same.
bool LuaSource::IsNil(int at) const { return !Has(at) || lua_isnil(m_context.L, Slot(at)); }

bool LuaSource::Bool(int at, bool& out) const {
    // Only true and false are accepted; Lua's truthiness is not applied, so nil and 0 are refused.
    if (!Has(at) || lua_type(m_context.L, Slot(at)) != LUA_TBOOLEAN) return false;
    out = lua_toboolean(m_context.L, Slot(at)) != 0;
    return true;
}

bool LuaSource::Number(int at, double& out) const {
    if (!Has(at)) return false;
    // One call that reads and checks: numbers, and strings that are numbers, as Lua itself takes them.
    int isNumber = 0;
    out = lua_tonumberx(m_context.L, Slot(at), &isNumber);
    return isNumber != 0;
}

bool LuaSource::Integer(int at, std::int64_t& out) const {
    double d;
    // NaN is stopped by the trunc comparison and infinity by the bound. 7.5 is refused instead of
    // rounded, while the string "7" passes as 7 because Number accepts it.
    if (!Number(at, d) || std::trunc(d) != d || !(std::fabs(d) < kInt64Bound)) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

bool LuaSource::String(int at, std::string_view& out) const {
    if (!Has(at)) return false;
    // Strings, and numbers as their text; null for every other kind.
    size_t length = 0;
    // A number in the slot is turned into a string in place, so its Lua type differs afterwards.
    // The view points at memory owned by Lua and must not outlive the value's stay on the stack.
    const char* text = lua_tolstring(m_context.L, Slot(at), &length);
    if (!text) return false;
    out = std::string_view(text, length);
    return true;
}

bool LuaSource::ObjectHandle(int at, ObjectId& out) const {
    // Nil is a valid "no object" and succeeds with a default id; something that is neither nil nor
    // a handle fails.
    if (IsNil(at)) {
        out = {};
        return true;
    }
    ObjectBox* box = ToBox(m_context.L, Slot(at));
    if (!box) return false;
    // A handle to an object queued for destruction reads as a destroyed one.
    out = Resolve(*box) ? box->id : ObjectId{box->id.index, 0xffffffffu};
    return true;
}

bool LuaSource::Function(int at, ScriptFunction& out) const {
    if (IsNil(at)) {
        // Nil clears the caller's function and still counts as success.
        out.Reset();
        return true;
    }
    if (!lua_isfunction(m_context.L, Slot(at))) return false;
    out = MakeScriptFunction(m_context, Slot(at));
    return true;
}

bool LuaSource::Type(int at, const TypeInfo*& out) const {
    // Nil has to be handled before ToType, whose null result means failure below.
    if (IsNil(at)) {
        out = nullptr;
        return true;
    }
    out = ToType(m_context.L, Slot(at));
    return out != nullptr;
}

std::optional<FieldValue> LuaSource::Composite(int at, const ValueType& type) const {
    // A nil inside the range still goes on to ReadComposite, which accepts it for an asset
    // reference as an empty path.
    if (!Has(at)) return std::nullopt;
    return ReadComposite(m_context, Slot(at), type);
}

std::string LuaSource::Describe(int at) const {
    if (!Has(at)) return "nothing";
    lua_State* L = m_context.L;
    if (ObjectBox* box = ToBox(L, Slot(at))) {
        const TypeInfo* type = BoxType(*box);
        const std::string name = type ? type->name : "object";
        return Resolve(*box) ? "a " + name : "a destroyed " + name;
    }
    if (lua_type(L, Slot(at)) == LUA_TNUMBER) {
        char text[64];
        // Seventeen significant digits identify a double exactly, so 0.1 shows as
        // 0.10000000000000001 and near-equal numbers stay distinguishable in messages.
        std::snprintf(text, sizeof text, "the number %.17g", lua_tonumber(L, Slot(at)));
        return text;
    }
    return std::string("a ") + luaL_typename(L, Slot(at));
}

// Each method of the sink pushes one value and counts it, nil included, so Pushed() equals the
// number of stack slots added.
void LuaSink::Nil() {
    lua_pushnil(m_context.L);
    ++m_pushed;
}
void LuaSink::Bool(bool value) {
    lua_pushboolean(m_context.L, value);
    ++m_pushed;
}
void LuaSink::Integer(std::int64_t value) {
    // Lua numbers are doubles, exact for integers up to 2^53: 9007199254740993 arrives as
    // 9007199254740992.
    lua_pushnumber(m_context.L, static_cast<lua_Number>(value));
    ++m_pushed;
}
void LuaSink::Number(double value) {
    lua_pushnumber(m_context.L, value);
    ++m_pushed;
}
void LuaSink::String(std::string_view value) {
    lua_pushlstring(m_context.L, value.data(), value.size());
    ++m_pushed;
}
void LuaSink::Bytes(std::span<const std::uint8_t> value) {
    lua_pushlstring(m_context.L, reinterpret_cast<const char*>(value.data()), value.size());
    ++m_pushed;
}
void LuaSink::ObjectHandle(Object* object) {
    // Pushes nil for an object that cannot be shown to scripts, which still fills one slot and
    // keeps later results in position.
    PushObject(m_context, object);
    ++m_pushed;
}
void LuaSink::Function(const ScriptFunction& function) {
    PushScriptFunction(m_context, function);
    ++m_pushed;
}
void LuaSink::Type(const TypeInfo* type) {
    PushType(m_context, type);
    ++m_pushed;
}
void LuaSink::Composite(const FieldValue& value, const ValueType& type) {
    PushComposite(m_context, value, type);
    ++m_pushed;
}

std::optional<FieldValue> ReadComposite(LuaContext& context, int index, const ValueType& type) {
    lua_State* L = context.L;
    // Made absolute because the field and item reads below push onto the same stack.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    float n[4] = {0, 0, 0, 0};
    switch (type.kind) {
        case FieldKind::Vec2:
            if (!ReadNumbers(L, index, kVectorKeys, 2, 2, n)) return std::nullopt;
            return FieldValue(glm::vec2(n[0], n[1]));
        case FieldKind::Vec3:
            // Only x and y are required: {x = 1, y = 2} gives (1, 2, 0), with z left at the zero
            // set above.
            if (!ReadNumbers(L, index, kVectorKeys, 3, 2, n)) return std::nullopt;
            return FieldValue(glm::vec3(n[0], n[1], n[2]));
        case FieldKind::Vec4:
            if (!ReadNumbers(L, index, kVectorKeys, 4, 4, n)) return std::nullopt;
            return FieldValue(glm::vec4(n[0], n[1], n[2], n[3]));
        case FieldKind::Quat:
            if (!ReadNumbers(L, index, kVectorKeys, 4, 4, n)) return std::nullopt;
            // The glm constructor takes w first, while the table order is x, y, z, w. {0, 0, 0, 1}
            // therefore becomes the identity rotation.
            return FieldValue(glm::quat(n[3], n[0], n[1], n[2]));
        case FieldKind::Color:
            // Alpha is optional and must be set before the read: {r = 1, g = 0, b = 0} comes out
            // opaque.
            n[3] = 1.0f;
            if (!ReadNumbers(L, index, kColorKeys, 4, 3, n)) return std::nullopt;
            return FieldValue(Color{n[0], n[1], n[2], n[3]});
        case FieldKind::Rect:
            if (!ReadNumbers(L, index, kRectKeys, 4, 4, n)) return std::nullopt;
            return FieldValue(Rect{n[0], n[1], n[2], n[3]});
        case FieldKind::Enum: {
            // A string is looked up as a member name only, so "3" is not read as the number 3. A
            // real number is taken as it is, whether or not a member has that value.
            if (lua_type(L, index) == LUA_TSTRING) {
                const EnumInfo* info = type.Enum();
                const std::int64_t* number = info ? info->NumberOf(lua_tostring(L, index)) : nullptr;
                if (!number) return std::nullopt;
                return FieldValue(EnumValue{*number});
            }
            LuaSource single(context, index, 1);
            std::int64_t number;
            if (!single.Integer(0, number)) return std::nullopt;
            return FieldValue(EnumValue{number});
        }
        case FieldKind::AssetRef:
            if (lua_isnil(L, index)) return FieldValue(AssetPath{});
            // Unlike LuaSource::String, this does not accept a number as text.
            if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
            return FieldValue(AssetPath{lua_tostring(L, index)});
        case FieldKind::List: {
            if (!lua_istable(L, index)) return std::nullopt;
            const ValueType item = type.Item();
            const int count = static_cast<int>(lua_objlen(L, index));
            FieldList list;
            list.reserve(static_cast<size_t>(count));
            for (int i = 1; i <= count; ++i) {
                lua_rawgeti(L, index, i);
                // ReadAny turns -1 into an absolute index before pushing anything. The pop follows
                // at once, so the early return on a bad item leaves the stack level.
                auto value = ReadAny(context, -1, item);
                lua_pop(L, 1);
                if (!value) return std::nullopt;
                list.push_back(std::move(*value));
            }
            return FieldValue(std::move(list));
        }
        case FieldKind::Struct: {
            const TypeInfo* structType = type.Target();
            if (!structType || !lua_istable(L, index)) return std::nullopt;
            FieldList fields;
            for (const ValueFieldInfo& field : structType->valueFields) {
                lua_getfield(L, index, field.name.c_str());
                if (lua_isnil(L, -1)) {
                    // A missing field still takes a place, since PushComposite matches values to
                    // fields by position. With fields a and b, the table {b = 5} gives an empty
                    // value followed by 5.
                    fields.emplace_back();
                } else {
                    auto value = ReadAny(context, -1, field.type);
                    if (!value) {
                        lua_pop(L, 1);
                        return std::nullopt;
                    }
                    fields.push_back(std::move(*value));
                }
                lua_pop(L, 1);
            }
            return FieldValue(std::move(fields));
        }
        default:
            return ReadAny(context, index, type);
    }
}

// Derives the kind from the alternative the value holds. The type carries nothing beyond the kind,
// so an enum gets no member table; plain values and lists end up as Any.
ValueType KindOfValue(const FieldValue& value) {
    ValueType type;
    if (value.As<glm::vec2>()) type.kind = FieldKind::Vec2;
    else if (value.As<glm::vec3>()) type.kind = FieldKind::Vec3;
    else if (value.As<glm::vec4>()) type.kind = FieldKind::Vec4;
    else if (value.As<glm::quat>()) type.kind = FieldKind::Quat;
    else if (value.As<Color>()) type.kind = FieldKind::Color;
    else if (value.As<Rect>()) type.kind = FieldKind::Rect;
    else if (value.As<EnumValue>()) type.kind = FieldKind::Enum;
    else if (value.As<AssetPath>()) type.kind = FieldKind::AssetRef;
    else type.kind = FieldKind::Any;
    return type;
}

void PushComposite(LuaContext& context, const FieldValue& value, const ValueType& type) {
    lua_State* L = context.L;
    // glm stores a vector's components side by side, so the address of x serves as an array of
    // two, three or four floats.
    if (auto* v = value.As<glm::vec2>()) return PushNumbers(context, kVectorKeys, &v->x, 2, context.vectorMeta[0]);
    if (auto* v = value.As<glm::vec3>()) return PushNumbers(context, kVectorKeys, &v->x, 3, context.vectorMeta[1]);
    if (auto* v = value.As<glm::vec4>()) return PushNumbers(context, kVectorKeys, &v->x, 4, context.vectorMeta[2]);
    if (auto* q = value.As<glm::quat>()) {
        // Copied by name because the order of a quaternion's components in memory depends on glm's
        // configuration.
        const float n[4] = {q->x, q->y, q->z, q->w};
        return PushNumbers(context, kVectorKeys, n, 4, context.vectorMeta[3]);
    }
    if (auto* c = value.As<Color>()) {
        const float n[4] = {c->r, c->g, c->b, c->a};
        return PushNumbers(context, kColorKeys, n, 4, context.colorMeta);
    }
    if (auto* r = value.As<Rect>()) {
        const float n[4] = {r->x, r->y, r->width, r->height};
        return PushNumbers(context, kRectKeys, n, 4, LUA_NOREF);
    }
    // Scripts receive the number even if they passed the member's name when setting the value.
    if (auto* e = value.As<EnumValue>()) return lua_pushnumber(L, static_cast<lua_Number>(e->number));
    if (auto* a = value.As<AssetPath>()) return lua_pushlstring(L, a->path.data(), a->path.size());
    if (auto* list = value.As<FieldList>()) {
        // Structs and lists are both held as a FieldList, so only the declared type tells them
        // apart.
        if (type.kind == FieldKind::Struct && type.Target()) {
            const auto& fields = type.Target()->valueFields;
            lua_createtable(L, 0, static_cast<int>(fields.size()));
            // Stops at the shorter of the two. An empty value pushes nil, and setting a key to nil
            // leaves it absent from the new table.
            for (size_t i = 0; i < fields.size() && i < list->size(); ++i) {
                PushAny(context, (*list)[i], fields[i].type);
                lua_setfield(L, -2, fields[i].name.c_str());
            }
            return;
        }
        ValueType item = type.Item();
        // An undeclared list has no item type to follow, so Any is passed down and nested lists
        // are pushed by their own contents.
        if (type.kind == FieldKind::Any) item.kind = FieldKind::Any;
        lua_createtable(L, static_cast<int>(list->size()), 0);
        for (size_t i = 0; i < list->size(); ++i) {
            PushAny(context, (*list)[i], item);
            // Lua arrays start at 1, so item 0 goes to key 1; an empty item leaves a hole at its
            // position.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return;
    }
    // What remains are the plain alternatives, which PushAny handles before it would call back
    // here.
    PushAny(context, value, type);
}

}  // namespace Qorvn::Binding
