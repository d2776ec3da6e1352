/*
 * Turns a Lua table into protobuf wire bytes in one recursive walk. Encode sets up the output
 * string, then EncodeMessage visits the table's entries and hands each to EncodeField, which picks
 * the map, list or single-value path. Scalars go through two steps: ToScalar checks and converts
 * the Lua value, and WriteBare then emits it by wire type. Nested messages, packed lists and map
 * entries are written first and get their length inserted in front afterwards. A failure is
 * recorded in m_error, and enclosing levels add their field name, index or key as the false return
 * unwinds.
 */
#include "WireEncoder.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "FieldSet.h"
#include "Int64Value.h"
#include "Schema.h"
#include "Utf8.h"
#include "ValueText.h"
#include "WireFormat.h"

namespace Vela::LuaPb {
namespace {

using google::protobuf::FieldDescriptor;

// Builds the type mismatch text from the Lua type name, for example "expected a table, got nil".
std::string Expected(lua_State* L, const char* what, int index) {
    return std::string("expected ") + what + ", got " + lua_typename(L, lua_type(L, index));
}

}  // namespace

// On failure `out` keeps the bytes written so far, so it is usable only when this returns true.
// m_out points at it only for the length of the call.
bool WireEncoder::Encode(const MessageLayout& layout, int index, std::string& out) {
    m_error.Reset();
    out.clear();
    m_out = &out;
    const int base = lua_gettop(m_lua);
    // The walk pushes keys and values, which would shift what a relative index refers to. With 3
    // values on the stack, -1 becomes 3 + 1 - 1 = 3.
    if (index < 0) index = base + 1 + index;
    bool ok = EncodeMessage(layout, index, 0);
    if (ok && out.size() > static_cast<size_t>(INT32_MAX))
        ok = m_error.Fail("the encoding is larger than 2 GiB, more than protobuf reads");
    // The error returns below leave their keys and values on the stack; this one call drops them
    // all.
    lua_settop(m_lua, base);
    m_out = nullptr;
    return ok;
}

// Writes the fields without any length of their own; EncodeValue inserts the length for a nested
// message. Fields come out in lua_next order, which is unspecified, so equal tables need not give
// identical bytes.
bool WireEncoder::EncodeMessage(const MessageLayout& layout, int table, int depth) {
    lua_State* L = m_lua;
    if (lua_type(L, table) != LUA_TTABLE) return m_error.Fail(Expected(L, "a table", table));
    // The outermost table has depth 0, so depths 0 to 99 pass and 100 is refused. This is also
    // what ends the recursion for a table that contains itself.
    if (depth >= kMaxDepth)
        return m_error.Fail("nested deeper than " + std::to_string(kMaxDepth) +
                            " levels (a table inside itself?)");
    // Lua does not grow the stack by itself for C code. A level can hold four slots while it
    // recurses: the key and value here, plus a map's key and value.
    if (!lua_checkstack(L, 8)) return m_error.Fail("out of Lua stack");
    FieldSet seen(layout.fields.size());
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // The type is tested before lua_tolstring, because that call turns a number key into a
        // string in place, which breaks lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
            const std::string key = KeyText(-2);
            return m_error.Fail("unknown field " + key + " (field names are strings)");
        }
        size_t size = 0;
        const char* name = lua_tolstring(L, -2, &size);
        const FieldLayout* field = layout.FindByName({name, size});
        if (field == nullptr) return m_error.Fail("unknown field " + Quoted({name, size}));
        const int index = layout.IndexOf(*field);
        // Presence in the table counts, not the value: two members conflict even if both hold 0 or
        // false. The check compares against fields visited earlier, so the later of the two
        // reports it.
        if (field->oneof >= 0) {
            for (int member : layout.oneofs[static_cast<size_t>(field->oneof)])
                if (member != index && seen.Has(member))
                    return m_error.Fail("\"" + layout.fields[static_cast<size_t>(member)].name + "\" and \"" +
                                        field->name + "\" of oneof \"" +
                                        field->descriptor->containing_oneof()->name() + "\" are both set");
        }
        // A field counts as present even if EncodeField then writes nothing, as for a default
        // value or an empty list.
        seen.Add(index);
        if (!EncodeField(*field, lua_gettop(L), depth)) return m_error.In(field->name);
        // Drops the value but keeps the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    // Possible only after the whole walk, since a required field may turn up last.
    for (int index : layout.requiredFields)
        if (!seen.Has(index))
            return m_error.Fail("required field \"" + layout.fields[static_cast<size_t>(index)].name +
                                "\" is missing");
    return true;
}

// Protobuf defines a map as a repeated entry message, so the map test comes before the list test.
bool WireEncoder::EncodeField(const FieldLayout& field, int value, int depth) {
    if (field.map) return EncodeMap(field, value, depth);
    if (field.repeated) return EncodeList(field, value, depth);
    if (field.skipDefaultOnEncode) {
        // Implicit presence: a default value is the same as no value and is not written.
        Scalar scalar;
        // Conversion comes before the default test, so a value of the wrong type is still refused.
        // The test is on bits: a double of -0.0 has its sign bit set and is therefore written.
        if (!ToScalar(field, value, scalar)) return false;
        if (!scalar.IsDefault()) WriteScalar(field, scalar);
        return true;
    }
    return EncodeValue(field, value, depth);
}

bool WireEncoder::EncodeList(const FieldLayout& field, int list, int depth) {
    lua_State* L = m_lua;
    if (lua_type(L, list) != LUA_TTABLE) return m_error.Fail(Expected(L, "a table (an array)", list));
    const size_t length = lua_objlen(L, list);
    // Anything but the keys 1..length would be dropped without a word: refuse it.
    size_t entries = 0;
    lua_pushnil(L);
    while (lua_next(L, list) != 0) {
        lua_pop(L, 1);
        ++entries;
    }
    // For {10, 20, x = 1} the length is 2 but 3 entries are counted, so the table is refused.
    if (entries != length)
        return m_error.Fail("expected an array (keys 1 to n), got a table with other keys");
    // An empty list leaves no trace in the output, not even a packed tag with length 0.
    if (length == 0) return true;

    std::string& out = *m_out;
    if (field.packed) {
        // The tag names kLength outright because field.wireType describes a single element, which
        // WriteBare relies on. An int32 field 5 holding {1, 300} gives 2A 03 01 AC 02: tag, length
        // 3, then the two varints.
        Wire::WriteTag(out, field.number, Wire::kLength);
        const size_t start = out.size();
        for (size_t i = 1; i <= length; ++i) {
            lua_rawgeti(L, list, static_cast<int>(i));
            Scalar scalar;
            if (!ToScalar(field, lua_gettop(L), scalar)) return m_error.In("[" + std::to_string(i) + "]");
            WriteBare(field, scalar);
            lua_pop(L, 1);
        }
        Wire::InsertLength(out, start);
        return true;
    }
    // Each element gets its own tag, and zeros are written too, since leaving one out would
    // shorten the list.
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, list, static_cast<int>(i));
        if (!EncodeValue(field, lua_gettop(L), depth)) return m_error.In("[" + std::to_string(i) + "]");
        lua_pop(L, 1);
    }
    return true;
}

// Writes each pair as a length-prefixed entry message with the key as field 1 and the value as
// field 2. A string to int32 map in field 3 holding {a = 1} gives 1A 05 0A 01 61 10 01.
bool WireEncoder::EncodeMap(const FieldLayout& field, int map, int depth) {
    lua_State* L = m_lua;
    if (lua_type(L, map) != LUA_TTABLE) return m_error.Fail(Expected(L, "a table (a map)", map));
    // The entry is a nesting level of its own: its fields are encoded at depth + 1, and a message
    // value is at depth + 2.
    if (depth + 1 >= kMaxDepth)
        return m_error.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    const MessageLayout& entry = m_schema.LayoutOf(field);
    const FieldLayout* keyField = entry.FindByNumber(1);
    const FieldLayout* valueField = entry.FindByNumber(2);
    if (keyField == nullptr || valueField == nullptr) return m_error.Fail("map entry without key or value");
    std::string& out = *m_out;
    lua_pushnil(L);
    while (lua_next(L, map) != 0) {
        const int key = lua_gettop(L) - 1;
        const int value = key + 1;
        Wire::WriteTag(out, field.number, Wire::kLength);
        const size_t start = out.size();
        if (!EncodeValue(*keyField, key, depth + 1)) {
            // The path is added from the inside out: first the entry's field, then the map key
            // around it.
            m_error.In(keyField->name);
            return m_error.In("[" + KeyText(key) + "]");
        }
        if (!EncodeValue(*valueField, value, depth + 1)) {
            m_error.In(valueField->name);
            return m_error.In("[" + KeyText(key) + "]");
        }
        Wire::InsertLength(out, start);
        lua_pop(L, 1);
    }
    return true;
}

// Does not skip defaults, so zeros reach the wire for list elements, map entries and fields
// outside the skipDefaultOnEncode path. An empty table for message field 2 still gives 12 00,
// which marks it as present.
bool WireEncoder::EncodeValue(const FieldLayout& field, int value, int depth) {
    if (field.type == FieldDescriptor::TYPE_MESSAGE) {
        if (lua_type(m_lua, value) != LUA_TTABLE) return m_error.Fail(Expected(m_lua, "a table", value));
        WriteTag(field);
        const size_t start = m_out->size();
        if (!EncodeMessage(m_schema.LayoutOf(field), value, depth + 1)) return false;
        Wire::InsertLength(*m_out, start);
        return true;
    }
    Scalar scalar;
    if (!ToScalar(field, value, scalar)) return false;
    WriteScalar(field, scalar);
    return true;
}

// Sets either scalar.bits or scalar.bytes and leaves the other alone, so callers pass a fresh
// Scalar; otherwise IsDefault could see a stale half.
bool WireEncoder::ToScalar(const FieldLayout& field, int value, Scalar& scalar) {
    lua_State* L = m_lua;
    std::string error;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    switch (field.type) {
        case FieldDescriptor::TYPE_DOUBLE: {
            // lua_tonumber would also accept a string such as "5"; the type test refuses it.
            if (lua_type(L, value) != LUA_TNUMBER) return m_error.Fail(Expected(L, "a number", value));
            const double number = lua_tonumber(L, value);
            std::memcpy(&scalar.bits, &number, sizeof number);
            return true;
        }
        case FieldDescriptor::TYPE_FLOAT: {
            if (lua_type(L, value) != LUA_TNUMBER) return m_error.Fail(Expected(L, "a number", value));
            const double number = lua_tonumber(L, value);
            // Infinities and NaN pass through. A finite 1e39 is refused, while a tiny 1e-50
            // narrows to 0 and then counts as a default.
            if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
                return m_error.Fail(NumberText(number) + " is out of range of a float");
            const auto narrowed = static_cast<float>(number);
            std::uint32_t bits;
            std::memcpy(&bits, &narrowed, sizeof bits);
            scalar.bits = bits;
            return true;
        }
        case FieldDescriptor::TYPE_INT32:
            if (!ToInt64(L, value, INT32_MIN, INT32_MAX, signedValue, error)) return m_error.Fail(error);
            scalar.bits =
                static_cast<std::uint64_t>(signedValue);  // negative: sign-extended, as protobuf writes it
            return true;
        case FieldDescriptor::TYPE_SINT32:
            if (!ToInt64(L, value, INT32_MIN, INT32_MAX, signedValue, error)) return m_error.Fail(error);
            // Zigzag keeps small negatives short: -3 becomes 5, one byte, where a plain int32
            // takes ten.
            scalar.bits = Wire::ZigZagEncode32(static_cast<std::int32_t>(signedValue));
            return true;
        case FieldDescriptor::TYPE_SFIXED32:
            if (!ToInt64(L, value, INT32_MIN, INT32_MAX, signedValue, error)) return m_error.Fail(error);
            scalar.bits = static_cast<std::uint32_t>(signedValue);
            return true;
        case FieldDescriptor::TYPE_INT64:
        case FieldDescriptor::TYPE_SFIXED64:
            if (!ToInt64(L, value, INT64_MIN, INT64_MAX, signedValue, error)) return m_error.Fail(error);
            scalar.bits = static_cast<std::uint64_t>(signedValue);
            return true;
        case FieldDescriptor::TYPE_SINT64:
            if (!ToInt64(L, value, INT64_MIN, INT64_MAX, signedValue, error)) return m_error.Fail(error);
            scalar.bits = Wire::ZigZagEncode64(signedValue);
            return true;
        case FieldDescriptor::TYPE_UINT32:
        case FieldDescriptor::TYPE_FIXED32:
            if (!ToUInt64(L, value, UINT32_MAX, unsignedValue, error)) return m_error.Fail(error);
            scalar.bits = unsignedValue;
            return true;
        case FieldDescriptor::TYPE_UINT64:
        case FieldDescriptor::TYPE_FIXED64:
            if (!ToUInt64(L, value, UINT64_MAX, unsignedValue, error)) return m_error.Fail(error);
            scalar.bits = unsignedValue;
            return true;
        case FieldDescriptor::TYPE_BOOL:
            if (lua_type(L, value) != LUA_TBOOLEAN) return m_error.Fail(Expected(L, "a boolean", value));
            scalar.bits = lua_toboolean(L, value) ? 1 : 0;
            return true;
        case FieldDescriptor::TYPE_ENUM: {
            std::int32_t number = 0;
            if (!ToEnum(field, value, number)) return false;
            // Widened through int64 so that a negative number is sign-extended, as for int32.
            scalar.bits = static_cast<std::uint64_t>(std::int64_t{number});
            return true;
        }
        case FieldDescriptor::TYPE_STRING:
        case FieldDescriptor::TYPE_BYTES: {
            if (lua_type(L, value) != LUA_TSTRING) return m_error.Fail(Expected(L, "a string", value));
            size_t size = 0;
            const char* text = lua_tolstring(L, value, &size);
            if (field.checkUtf8 && !IsValidUtf8(text, size))
                return m_error.Fail("invalid UTF-8 in a string field");
            // A view into the string Lua owns, not a copy. It holds while the value stays on the
            // stack, so callers write the scalar before popping.
            scalar.bytes = {text, size};
            return true;
        }
        case FieldDescriptor::TYPE_MESSAGE:
            return m_error.Fail(Expected(L, "a table", value));
        case FieldDescriptor::TYPE_GROUP:
            return m_error.Fail("groups are not supported");
    }
    return m_error.Fail("unsupported field type");
}

// Accepts a value name or a number. A name must exist in the enum whatever its syntax; an unknown
// number is refused only for proto2.
bool WireEncoder::ToEnum(const FieldLayout& field, int value, std::int32_t& number) {
    lua_State* L = m_lua;
    const auto* enumType = field.descriptor->enum_type();
    if (lua_type(L, value) == LUA_TSTRING) {
        size_t size = 0;
        const char* name = lua_tolstring(L, value, &size);
        const auto* enumValue = enumType->FindValueByName(std::string(name, size));
        if (enumValue == nullptr)
            return m_error.Fail(Quoted({name, size}) + " is not a value of enum " + enumType->full_name());
        number = enumValue->number();
        return true;
    }
    if (lua_type(L, value) != LUA_TNUMBER) return m_error.Fail(Expected(L, "an enum name or number", value));
    std::int64_t wide = 0;
    std::string error;
    if (!ToInt64(L, value, INT32_MIN, INT32_MAX, wide, error)) return m_error.Fail(error);
    number = static_cast<std::int32_t>(wide);
    // proto2 enums are closed: their readers drop numbers they do not know.
    if (enumType->file()->syntax() == google::protobuf::FileDescriptor::SYNTAX_PROTO2 &&
        enumType->FindValueByNumber(number) == nullptr)
        return m_error.Fail(std::to_string(number) + " is not a value of enum " + enumType->full_name());
    return true;
}

void WireEncoder::WriteTag(const FieldLayout& field) {
    Wire::WriteTag(*m_out, field.number, static_cast<Wire::Type>(field.wireType));
}

void WireEncoder::WriteScalar(const FieldLayout& field, const Scalar& scalar) {
    WriteTag(field);
    WriteBare(field, scalar);
}

// Picks the layout from the wire type alone, so ToScalar must already have put the bits in their
// final form.
void WireEncoder::WriteBare(const FieldLayout& field, const Scalar& scalar) {
    std::string& out = *m_out;
    switch (field.wireType) {
        case Wire::kVarint:
            Wire::WriteVarint(out, scalar.bits);
            break;
        case Wire::kFixed64:
            Wire::WriteFixed(out, scalar.bits);
            break;
        case Wire::kFixed32:
            // The cast sets the width: WriteFixed writes sizeof its argument, so passing the
            // 64-bit value would emit 8 bytes instead of 4.
            Wire::WriteFixed(out, static_cast<std::uint32_t>(scalar.bits));
            break;
        case Wire::kLength:
            Wire::WriteVarint(out, scalar.bytes.size());
            out.append(scalar.bytes);
            break;
        default:
            break;
    }
}

// Renders a table key for error messages. Branching on the type first keeps lua_tolstring away
// from number keys, which it would convert in place; a key of another type, such as a table, reads
// "(a table)".
std::string WireEncoder::KeyText(int index) const {
    lua_State* L = m_lua;
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            return Quoted({text, size});
        }
        case LUA_TNUMBER:
            return NumberText(lua_tonumber(L, index));
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        default:
            return std::string("(a ") + lua_typename(L, lua_type(L, index)) + ")";
    }
}

}  // namespace Vela::LuaPb
