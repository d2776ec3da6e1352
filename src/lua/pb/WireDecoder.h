#pragma once
// Decodes protobuf wire bytes straight into Lua tables against a message layout, without an
// intermediate message object: one pass, one table per message.

#include <cstdint>
#include <string>
#include <string_view>

#include "ErrorPath.h"
#include "MessageLayout.h"

struct lua_State;

namespace Vela::LuaPb {

class Schema;

class WireDecoder {
public:
    // Nesting deeper than this (messages, groups being skipped) is refused.
    static constexpr int kMaxDepth = 100;

    // `strings` is the stack index of the table that keeps field and enum names as Lua strings
    // between calls, so a name is pushed from a slot rather than hashed anew every time.
    WireDecoder(lua_State* L, Schema& schema, int strings) : m_lua(L), m_schema(schema), m_strings(strings) {}

    // Pushes the decoded table and returns true; or leaves the stack as it was and returns false,
    // with Error() saying where and why.
    bool Decode(const MessageLayout& layout, std::string_view bytes);
    std::string Error(const std::string& typeName) const { return m_error.Describe(typeName); }

private:
    using Byte = std::uint8_t;

    bool DecodeMessage(const MessageLayout& layout, const Byte* p, const Byte* end, int depth, bool merging);
    bool DecodeRepeated(const FieldLayout& field, std::uint32_t wire, int list, std::uint32_t& count,
                        const Byte*& p, const Byte* end, int depth);
    bool DecodeMapEntry(const FieldLayout& field, int map, const Byte*& p, const Byte* end, int depth);
    // Pushes one value of the field's type (not packed), read from p.
    bool PushValue(const FieldLayout& field, const Byte*& p, const Byte* end, int depth);
    void PushDefault(const FieldLayout& field);
    void PushEnum(const FieldLayout& field, std::int32_t number);
    void PushName(const FieldLayout& field);
    int Intern(const std::string& text);
    bool PushMessage(const FieldLayout& field, const Byte*& p, const Byte* end, int depth);
    bool ReadLength(const Byte*& p, const Byte* end, const Byte*& valueEnd);
    bool Skip(std::uint32_t wire, std::uint64_t number, const Byte*& p, const Byte* end, int depth);

    lua_State* m_lua;
    Schema& m_schema;
    int m_strings;
    ErrorPath m_error;
};

}  // namespace Vela::LuaPb
