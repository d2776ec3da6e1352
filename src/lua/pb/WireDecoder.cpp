/*
 * Turns protobuf wire bytes into nested Lua tables, following the layouts that Schema hands out.
 * Decode makes the root table; DecodeMessage reads tags in a loop and sends each field to
 * PushValue, DecodeRepeated or DecodeMapEntry, and PushMessage leads back into DecodeMessage for
 * nested types. Results travel on the Lua stack. A step that fails records why in m_error and may
 * leave extra values on the stack, which Decode drops at the end.
 */
#include "WireDecoder.h"

#include <algorithm>

#include <lua.hpp>

#include "FieldSet.h"
#include "Int64Value.h"
#include "Schema.h"
#include "Utf8.h"
#include "WireFormat.h"

namespace Vela::LuaPb {
namespace {

using google::protobuf::FieldDescriptor;

// Enums whose numbers span more than this get no slot table; their names are pushed as text.
constexpr std::int64_t kMaxEnumSpan = 256;

// Types whose single element already uses the length wire type. For any other type, a length on
// the wire means a packed run.
bool IsLengthDelimited(FieldDescriptor::Type type) {
    return type == FieldDescriptor::TYPE_STRING || type == FieldDescriptor::TYPE_BYTES ||
           type == FieldDescriptor::TYPE_MESSAGE;
}

// How many elements the packed run at p holds, to size its list at once; 0 when unsure.
int PackedCount(const FieldLayout& field, const std::uint8_t* p, const std::uint8_t* end) {
    // p is this function's own copy, so looking ahead consumes nothing and the real decode starts
    // from the same place.
    std::uint64_t length;
    if (!Wire::ReadVarint(p, end, length) || length > static_cast<std::uint64_t>(end - p)) return 0;
    switch (field.wireType) {
        case Wire::kFixed32:
            return static_cast<int>(length / 4);
        case Wire::kFixed64:
            return static_cast<int>(length / 8);
        default: {
            int count = 0;
            // The last byte of a varint is the one with its high bit clear, so counting those
            // counts the varints: 96 01 05 holds two.
            for (const std::uint8_t* byte = p; byte < p + length; ++byte) count += *byte < 0x80;
            return count;
        }
    }
}

// How many length-delimited fields with this tag follow one another from p (just after the
// first tag): lists of messages and strings come in such runs, and their table is sized once.
int RunLength(std::uint64_t tag, const std::uint8_t* p, const std::uint8_t* end) {
    // For the bytes 0A 01 61 0A 01 62, p starts after the first 0A and the result is 2. Bad input
    // only ends the count, since the real decode reports it, and a list broken up by other fields
    // just gets a smaller first size.
    int count = 0;
    for (;;) {
        std::uint64_t length;
        if (!Wire::ReadVarint(p, end, length) || length > static_cast<std::uint64_t>(end - p)) return count;
        p += length;
        ++count;
        std::uint64_t next;
        if (p >= end || !Wire::ReadVarint(p, end, next) || next != tag) return count;
    }
}

}  // namespace

bool WireDecoder::Decode(const MessageLayout& layout, std::string_view bytes) {
    m_error.Reset();
    const int base = lua_gettop(m_lua);
    const auto* begin = reinterpret_cast<const Byte*>(bytes.data());
    lua_createtable(m_lua, 0, static_cast<int>(layout.fields.size()));
    if (DecodeMessage(layout, begin, begin + bytes.size(), 0, false)) return true;
    // Failing steps return at once and leave half-built tables and names behind; this removes them
    // all, so the caller finds the stack as it was.
    lua_settop(m_lua, base);
    return false;
}

// The message's table is on top of the stack; it stays there.
bool WireDecoder::DecodeMessage(const MessageLayout& layout, const Byte* p, const Byte* end, int depth,
                                bool merging) {
    // With `merging` the table already holds what an earlier occurrence of the same message field
    // gave, defaults included.
    lua_State* L = m_lua;
    if (depth >= kMaxDepth)
        return m_error.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // Lua does not grow its stack on a push. Each nested message reserves its own room here for
    // the list, names, keys and values it keeps above its table.
    if (!lua_checkstack(L, 8)) return m_error.Fail("out of Lua stack");
    const int table = lua_gettop(L);
    // Covers only the bytes of this call; what an earlier, merged part set has to be looked up in
    // the table itself.
    FieldSet seen(layout.fields.size());
    // Elements of one repeated field or map usually come in a row: its table stays just above
    // the message's until another one's elements come.
    const int list = table + 1;
    int listField = -1;
    std::uint32_t listCount = 0;

    while (p < end) {
        std::uint64_t tag;
        if (!Wire::ReadVarint(p, end, tag)) return m_error.Fail("cut short inside a field tag");
        // The low three bits are the wire type and the rest the field number: 0x12 is field 2 with
        // wire type 2.
        const auto wire = static_cast<std::uint32_t>(tag & 7);
        const std::uint64_t number = tag >> 3;
        // Checked while still 64 bits wide: the cast below would cut a larger number down to one
        // that might belong to another field.
        if (number == 0 || number > Wire::kMaxFieldNumber)
            return m_error.Fail("invalid field number " + std::to_string(number));
        const FieldLayout* field = layout.FindByNumber(static_cast<std::uint32_t>(number));
        // Packed input is taken even if the schema writes the field unpacked. The reverse works
        // too, as a lone element arrives in the field's own wire type.
        const bool packedWire =
            field != nullptr && field->repeated && field->packable && wire == Wire::kLength;
        // A field that arrives in a wire type other than its own is kept out, as protobuf keeps it
        // among the unknown fields.
        if (field == nullptr || (wire != field->wireType && !packedWire)) {
            if (!Skip(wire, number, p, end, depth)) return false;
            continue;
        }
        // Only a group the schema knows ends up here; an unknown one has been skipped above.
        if (field->type == FieldDescriptor::TYPE_GROUP) {
            m_error.Fail("groups are not supported");
            return m_error.In(field->name);
        }
        const int index = layout.IndexOf(*field);

        if (field->repeated) {
            if (listField != index) {
                // Drops the previous field's list from the stack. It is not lost, as the message's
                // table refers to it.
                if (listField >= 0) lua_settop(L, table);
                bool exists = false;
                // The list may have been started before another repeated field came in between, or
                // by the earlier part of a merged message; its elements must be added to, not
                // replaced.
                if (seen.Has(index) || merging) {
                    PushName(*field);
                    lua_rawget(L, table);
                    exists = !lua_isnil(L, -1);
                    if (!exists) lua_pop(L, 1);
                }
                if (exists) {
                    // New elements go after the old ones: with three present, the next is stored
                    // at 4. Maps do not use the count.
                    listCount = static_cast<std::uint32_t>(lua_objlen(L, -1));
                } else {
                    // Unpacked scalars get no look ahead, and their list grows as it fills.
                    const int expected = packedWire              ? PackedCount(*field, p, end)
                                         : wire == Wire::kLength ? RunLength(tag, p, end)
                                                                 : 0;
                    if (field->map)
                        lua_createtable(L, 0, expected);
                    else
                        lua_createtable(L, expected, 0);
                    // The list is stored in the message before it has elements. The copy left on
                    // the stack is the same table, so later additions need no second store.
                    PushName(*field);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, table);
                    listCount = 0;
                }
                listField = index;
            }
            // An empty packed run counts as seen too, and its empty list stands.
            seen.Add(index);
            const bool ok = field->map ? DecodeMapEntry(*field, list, p, end, depth)
                                       : DecodeRepeated(*field, wire, list, listCount, p, end, depth);
            if (!ok) return m_error.In(field->name);
            continue;
        }

        if (field->oneof >= 0) {
            // The last member of a oneof on the wire wins.
            for (int member : layout.oneofs[static_cast<size_t>(field->oneof)]) {
                // The member itself is left alone when it comes again, so that a message member
                // can still be merged below.
                if (member == index || !seen.Has(member)) continue;
                PushName(layout.fields[static_cast<size_t>(member)]);
                lua_pushnil(L);
                lua_rawset(L, table);
                seen.Remove(member);
            }
        }
        // The name goes below the value, as the lua_rawset after the branches takes both.
        PushName(*field);
        if (field->type == FieldDescriptor::TYPE_MESSAGE && seen.Has(index)) {
            // A message field that comes again is merged into what came before.
            lua_pushvalue(L, -1);
            // Replaces the copied name with the table decoded earlier. That table is filled in
            // place, and the final lua_rawset stores it again under the same name.
            lua_rawget(L, table);
            const Byte* valueEnd;
            if (!ReadLength(p, end, valueEnd) ||
                !DecodeMessage(m_schema.LayoutOf(*field), p, valueEnd, depth + 1, true))
                return m_error.In(field->name);
            // DecodeMessage takes p by value, so the position has to be moved past the submessage
            // here.
            p = valueEnd;
        } else if (!PushValue(*field, p, end, depth)) {
            return m_error.In(field->name);
        }
        lua_rawset(L, table);
        seen.Add(index);
    }
    lua_settop(L, table);

    // Runs only after all the bytes are read, since a field may come anywhere in them.
    for (int index : layout.fieldsWithDefault) {
        if (seen.Has(index)) continue;
        const FieldLayout& field = layout.fields[static_cast<size_t>(index)];
        PushName(field);
        if (merging) {
            // What the earlier part of the message set stays.
            lua_rawget(L, table);
            const bool present = !lua_isnil(L, -1);
            lua_pop(L, 1);
            // If a message field comes as {a=1} and then as {b=2}, the second pass does not see a
            // but finds its 1 here and keeps it from going back to the default.
            if (present) continue;
            PushName(field);
        }
        PushDefault(field);
        lua_rawset(L, table);
    }
    // `seen` knows only this part of the message, so a merged part may leave out required fields
    // that the first one had.
    if (!merging) {
        for (int index : layout.requiredFields)
            if (!seen.Has(index))
                return m_error.Fail("required field \"" + layout.fields[static_cast<size_t>(index)].name +
                                    "\" is missing");
    }
    return true;
}

// Appends one element, or a whole packed run, to the table at `list`. `count` is the caller's
// running length, so consecutive calls for one field continue the same numbering.
bool WireDecoder::DecodeRepeated(const FieldLayout& field, std::uint32_t wire, int list, std::uint32_t& count,
                                 const Byte*& p, const Byte* end, int depth) {
    lua_State* L = m_lua;
    if (wire == Wire::kLength && !IsLengthDelimited(field.type)) {
        const Byte* packedEnd;
        if (!ReadLength(p, end, packedEnd)) return false;
        // Values are bounded by the run and not by the message, so one that crosses the run's end
        // fails instead of eating into the next field. An empty run adds nothing.
        while (p < packedEnd) {
            if (!PushValue(field, p, packedEnd, depth))
                return m_error.In("[" + std::to_string(count + 1) + "]");
            lua_rawseti(L, list, static_cast<int>(++count));
        }
        return true;
    }
    // The element is not stored yet, so count + 1 is the Lua index that the error names.
    if (!PushValue(field, p, end, depth)) return m_error.In("[" + std::to_string(count + 1) + "]");
    lua_rawseti(L, list, static_cast<int>(++count));
    return true;
}

// On the wire a map entry is a small message with the key as field 1 and the value as field 2, in
// either order and each possibly absent. It is read straight into two stack slots, without a table
// of its own.
bool WireDecoder::DecodeMapEntry(const FieldLayout& field, int map, const Byte*& p, const Byte* end,
                                 int depth) {
    lua_State* L = m_lua;
    const Byte* entryEnd;
    if (!ReadLength(p, end, entryEnd)) return false;
    // The entry counts as a level although DecodeMessage is not called for it.
    if (depth + 1 >= kMaxDepth)
        return m_error.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    const MessageLayout& entry = m_schema.LayoutOf(field);
    const FieldLayout* keyField = entry.FindByNumber(1);
    const FieldLayout* valueField = entry.FindByNumber(2);
    if (keyField == nullptr || valueField == nullptr) return m_error.Fail("map entry without key or value");
    const int key = lua_gettop(L) + 1;
    const int value = key + 1;
    // Both slots start as nil, which no decoded value is, so a nil left after the loop means that
    // the part never came.
    lua_pushnil(L);
    lua_pushnil(L);
    while (p < entryEnd) {
        std::uint64_t tag;
        if (!Wire::ReadVarint(p, entryEnd, tag)) return m_error.Fail("cut short inside a field tag");
        const auto wire = static_cast<std::uint32_t>(tag & 7);
        const std::uint64_t number = tag >> 3;
        const FieldLayout* part = number == 1 ? keyField : number == 2 ? valueField : nullptr;
        // Unknown fields and parts in the wrong wire type are skipped, as in an ordinary message.
        if (part == nullptr || wire != part->wireType) {
            if (number == 0 || number > Wire::kMaxFieldNumber)
                return m_error.Fail("invalid field number " + std::to_string(number));
            if (!Skip(wire, number, p, entryEnd, depth + 1)) return false;
            continue;
        }
        if (!PushValue(*part, p, entryEnd, depth + 1)) return m_error.In(part->name);
        lua_replace(L, part == keyField ? key : value);
    }
    p = entryEnd;
    // An absent part takes its default, so an empty entry of a map<int32, int32> gives [0] = 0.
    // Lua would raise an error for a nil key, and a nil value would store nothing.
    if (lua_isnil(L, key)) {
        PushDefault(*keyField);
        lua_replace(L, key);
    }
    if (lua_isnil(L, value)) {
        if (valueField->type == FieldDescriptor::TYPE_MESSAGE) {
            lua_createtable(L, 0, 0);
            // PushDefault has only nil for a message, so one is decoded from zero bytes: its own
            // defaults are filled in and its required fields checked. The depth is the same as for
            // a value that is present: one level for the entry, one for the message.
            if (!DecodeMessage(m_schema.LayoutOf(*valueField), p, p, depth + 2, false))
                return m_error.In(valueField->name);
        } else {
            PushDefault(*valueField);
        }
        lua_replace(L, value);
    }
    // Takes key and value off the stack, leaving the map on top for the next entry. A key that
    // comes again overwrites the earlier value.
    lua_rawset(L, map);
    return true;
}

// Reads one element without its tag. On success exactly one value has been pushed and p stands
// behind the element; a `break` out of the switch means that the input ended inside it.
bool WireDecoder::PushValue(const FieldLayout& field, const Byte*& p, const Byte* end, int depth) {
    lua_State* L = m_lua;
    std::uint64_t varint;
    std::uint32_t fixed32;
    std::uint64_t fixed64;
    switch (field.type) {
        case FieldDescriptor::TYPE_DOUBLE: {
            if (!Wire::ReadFixed(p, end, fixed64)) break;
            double number;
            // Copies the bit pattern, which a cast would convert as a number instead.
            std::memcpy(&number, &fixed64, sizeof number);
            lua_pushnumber(L, number);
            return true;
        }
        case FieldDescriptor::TYPE_FLOAT: {
            if (!Wire::ReadFixed(p, end, fixed32)) break;
            float number;
            std::memcpy(&number, &fixed32, sizeof number);
            lua_pushnumber(L, number);
            return true;
        }
        case FieldDescriptor::TYPE_INT64:
            if (!Wire::ReadVarint(p, end, varint)) break;
            PushInt64(L, static_cast<std::int64_t>(varint));
            return true;
        case FieldDescriptor::TYPE_UINT64:
            if (!Wire::ReadVarint(p, end, varint)) break;
            PushUInt64(L, varint);
            return true;
        case FieldDescriptor::TYPE_INT32:
            // Negative int32 values are sign-extended to ten bytes; the low 32 bits are the value.
            if (!Wire::ReadVarint(p, end, varint)) break;
            lua_pushnumber(L, static_cast<std::int32_t>(varint));
            return true;
        case FieldDescriptor::TYPE_UINT32:
            if (!Wire::ReadVarint(p, end, varint)) break;
            // Bits above the low 32 are dropped: 2^32 + 5 reads as 5.
            lua_pushnumber(L, static_cast<std::uint32_t>(varint));
            return true;
        case FieldDescriptor::TYPE_SINT32:
            if (!Wire::ReadVarint(p, end, varint)) break;
            // Zigzag puts small negative numbers into short varints: 0, 1, 2, 3 on the wire stand
            // for 0, -1, 1, -2.
            lua_pushnumber(L, Wire::ZigZagDecode32(static_cast<std::uint32_t>(varint)));
            return true;
        case FieldDescriptor::TYPE_SINT64:
            if (!Wire::ReadVarint(p, end, varint)) break;
            PushInt64(L, Wire::ZigZagDecode64(varint));
            return true;
        case FieldDescriptor::TYPE_FIXED32:
            if (!Wire::ReadFixed(p, end, fixed32)) break;
            lua_pushnumber(L, fixed32);
            return true;
        case FieldDescriptor::TYPE_SFIXED32:
            if (!Wire::ReadFixed(p, end, fixed32)) break;
            lua_pushnumber(L, static_cast<std::int32_t>(fixed32));
            return true;
        case FieldDescriptor::TYPE_FIXED64:
            if (!Wire::ReadFixed(p, end, fixed64)) break;
            PushUInt64(L, fixed64);
            return true;
        case FieldDescriptor::TYPE_SFIXED64:
            if (!Wire::ReadFixed(p, end, fixed64)) break;
            PushInt64(L, static_cast<std::int64_t>(fixed64));
            return true;
        case FieldDescriptor::TYPE_BOOL:
            if (!Wire::ReadVarint(p, end, varint)) break;
            // Any varint other than 0 is true, not just 1.
            lua_pushboolean(L, varint != 0);
            return true;
        case FieldDescriptor::TYPE_ENUM:
            if (!Wire::ReadVarint(p, end, varint)) break;
            PushEnum(field, static_cast<std::int32_t>(varint));
            return true;
        case FieldDescriptor::TYPE_STRING:
        case FieldDescriptor::TYPE_BYTES: {
            const Byte* valueEnd;
            if (!ReadLength(p, end, valueEnd)) return false;
            const auto* text = reinterpret_cast<const char*>(p);
            const auto size = static_cast<size_t>(valueEnd - p);
            // Bytes fields and proto2 strings have checkUtf8 unset and reach Lua with whatever
            // bytes they hold.
            if (field.checkUtf8 && !IsValidUtf8(text, size))
                return m_error.Fail("invalid UTF-8 in a string field");
            lua_pushlstring(L, text, size);
            p = valueEnd;
            return true;
        }
        case FieldDescriptor::TYPE_MESSAGE:
            return PushMessage(field, p, end, depth);
        case FieldDescriptor::TYPE_GROUP:
            return m_error.Fail("groups are not supported");
    }
    return m_error.Fail("cut short inside a value");
}

// Each call makes a new table, so this serves first occurrences, list elements and map values;
// DecodeMessage merges a repeated occurrence of a singular field itself.
bool WireDecoder::PushMessage(const FieldLayout& field, const Byte*& p, const Byte* end, int depth) {
    const Byte* valueEnd;
    if (!ReadLength(p, end, valueEnd)) return false;
    const MessageLayout& layout = m_schema.LayoutOf(field);
    lua_createtable(m_lua, 0, static_cast<int>(layout.fields.size()));
    if (!DecodeMessage(layout, p, valueEnd, depth + 1, false)) return false;
    p = valueEnd;
    return true;
}

// Fetching a kept string by slot spares Lua from hashing the name for each message. Slots start at
// 1, so 0 means not made yet. They are valid only with the table they were made in, which is why
// names and layouts must be dropped together.
void WireDecoder::PushName(const FieldLayout& field) {
    if (field.nameSlot == 0) field.nameSlot = Intern(field.name);
    lua_rawgeti(m_lua, m_strings, field.nameSlot);
}

// Entries are only ever appended, so the table has no holes and its length gives the last slot in
// use.
int WireDecoder::Intern(const std::string& text) {
    const int slot = static_cast<int>(lua_objlen(m_lua, m_strings)) + 1;
    lua_pushlstring(m_lua, text.data(), text.size());
    lua_rawseti(m_lua, m_strings, slot);
    return slot;
}

void WireDecoder::PushEnum(const FieldLayout& field, std::int32_t number) {
    const auto* enumType = field.descriptor->enum_type();
    if (!field.enumSlotsMade) {
        // Set even if no slots get made below, so that a sparse enum is measured only once.
        field.enumSlotsMade = true;
        // In 64 bits the difference of any two enum numbers cannot overflow.
        std::int64_t lowest = INT32_MAX, highest = INT32_MIN;
        for (int i = 0; i < enumType->value_count(); ++i) {
            lowest = std::min<std::int64_t>(lowest, enumType->value(i)->number());
            highest = std::max<std::int64_t>(highest, enumType->value(i)->number());
        }
        // An enum with numbers from -1 to 3 gets enumLowest -1 and five slots, and its number 2 is
        // found at offset 3. Numbers in between that have no name keep slot 0.
        if (enumType->value_count() > 0 && highest - lowest < kMaxEnumSpan) {
            field.enumLowest = static_cast<std::int32_t>(lowest);
            field.enumSlots.assign(static_cast<size_t>(highest - lowest + 1), 0);
            for (int i = 0; i < enumType->value_count(); ++i) {
                int& slot = field.enumSlots[static_cast<size_t>(enumType->value(i)->number() - lowest)];
                // Aliases share a number: the first name is the one protobuf reports.
                if (slot == 0)
                    slot = Intern(enumType->FindValueByNumber(enumType->value(i)->number())->name());
            }
        }
    }
    // For a sparse enum enumSlots is empty, so the range test fails and the name is looked up in
    // the descriptor.
    const std::int64_t offset = std::int64_t{number} - field.enumLowest;
    if (offset >= 0 && offset < static_cast<std::int64_t>(field.enumSlots.size())) {
        if (const int slot = field.enumSlots[static_cast<size_t>(offset)]; slot != 0) {
            lua_rawgeti(m_lua, m_strings, slot);
            return;
        }
    }
    // A number that the enum does not name is passed on as a number, so the script still sees it.
    if (const auto* value = enumType->FindValueByNumber(number))
        lua_pushlstring(m_lua, value->name().data(), value->name().size());
    else
        lua_pushnumber(m_lua, number);
}

void WireDecoder::PushDefault(const FieldLayout& field) {
    lua_State* L = m_lua;
    // Comes before the type switch because a map or a repeated field has the type of its elements.
    // The table is new each time, so changing one decoded message leaves others alone.
    if (field.repeated) {
        lua_createtable(L, 0, 0);
        return;
    }
    const FieldDescriptor& descriptor = *field.descriptor;
    switch (descriptor.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            lua_pushnumber(L, descriptor.default_value_int32());
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            lua_pushnumber(L, descriptor.default_value_uint32());
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            PushInt64(L, descriptor.default_value_int64());
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            PushUInt64(L, descriptor.default_value_uint64());
            break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(L, descriptor.default_value_double());
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(L, descriptor.default_value_float());
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(L, descriptor.default_value_bool());
            break;
        case FieldDescriptor::CPPTYPE_ENUM: {
            const std::string& name = descriptor.default_value_enum()->name();
            lua_pushlstring(L, name.data(), name.size());
            break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
            const std::string& text = descriptor.default_value_string();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // Not reached for ordinary fields: singular messages are kept out of
            // fieldsWithDefault, and DecodeMapEntry builds absent message values itself.
            lua_pushnil(L);
            break;
    }
}

// Moves p past the length to the first byte of the value and sets valueEnd just after its last;
// the caller moves p on from there.
bool WireDecoder::ReadLength(const Byte*& p, const Byte* end, const Byte*& valueEnd) {
    std::uint64_t length;
    if (!Wire::ReadVarint(p, end, length)) return m_error.Fail("cut short inside a length");
    // Compared with the bytes that remain, because p + length could overflow for a huge length.
    if (length > static_cast<std::uint64_t>(end - p))
        return m_error.Fail("length " + std::to_string(length) + " goes beyond the input");
    valueEnd = p + length;
    return true;
}

// Steps over a field whose tag has been read. `number` matters for matching the end of a group and
// for error texts.
bool WireDecoder::Skip(std::uint32_t wire, std::uint64_t number, const Byte*& p, const Byte* end, int depth) {
    std::uint64_t ignored;
    switch (wire) {
        case Wire::kVarint:
            if (Wire::ReadVarint(p, end, ignored)) return true;
            break;
        case Wire::kFixed64:
            if (Wire::ReadFixed(p, end, ignored)) return true;
            break;
        case Wire::kFixed32: {
            std::uint32_t ignored32;
            if (Wire::ReadFixed(p, end, ignored32)) return true;
            break;
        }
        case Wire::kLength: {
            const Byte* valueEnd;
            if (!ReadLength(p, end, valueEnd)) return false;
            p = valueEnd;
            return true;
        }
        case Wire::kStartGroup: {
            // Each nested group is another recursive call, so groups share the depth limit of
            // messages; otherwise a long row of start tags could exhaust the C++ stack.
            if (depth + 1 >= kMaxDepth)
                return m_error.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
            while (p < end) {
                std::uint64_t tag;
                // This leaves the while loop, not the switch, so a tag cut short is reported as a
                // group that is not closed.
                if (!Wire::ReadVarint(p, end, tag)) break;
                const auto innerWire = static_cast<std::uint32_t>(tag & 7);
                const std::uint64_t innerNumber = tag >> 3;
                if (innerWire == Wire::kEndGroup) {
                    // The end tag must carry the number of the start tag: 1B opens group 3 and 1C
                    // closes it.
                    if (innerNumber == number) return true;
                    return m_error.Fail("group " + std::to_string(number) + " ends as group " +
                                        std::to_string(innerNumber));
                }
                if (!Skip(innerWire, innerNumber, p, end, depth + 1)) return false;
            }
            return m_error.Fail("group " + std::to_string(number) + " is not closed");
        }
        // The loop above consumes the end tags of open groups, so one that arrives here has no
        // start.
        case Wire::kEndGroup:
            return m_error.Fail("group end without a start, field " + std::to_string(number));
        default:
            return m_error.Fail("invalid wire type " + std::to_string(wire) + " of field " +
                                std::to_string(number));
    }
    return m_error.Fail("cut short inside field " + std::to_string(number));
}

}  // namespace Vela::LuaPb
