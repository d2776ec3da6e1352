#pragma once
// Encodes a Lua table as protobuf wire bytes against a message layout, checking every value
// against its field: Lua type, integer range, enum names, UTF-8, unknown names.

#include <cstdint>
#include <string>
#include <string_view>

#include "ErrorPath.h"
#include "MessageLayout.h"

struct lua_State;

namespace Vela::LuaPb {

class Schema;

class WireEncoder {
public:
    // Tables nested deeper than this (or referring to themselves) are refused.
    static constexpr int kMaxDepth = 100;

    WireEncoder(lua_State* L, Schema& schema) : m_lua(L), m_schema(schema) {}

    // Replaces `out` with the encoding of the table at `index`; false with Error() set when a
    // value does not fit its field. The Lua stack is left as it was.
    bool Encode(const MessageLayout& layout, int index, std::string& out);
    std::string Error(const std::string& typeName) const { return m_error.Describe(typeName); }

private:
    // A value converted for the wire: the bits of a number (zigzagged, sign-extended or a
    // float's bits, ready to write), or the bytes of a string.
    struct Scalar {
        std::uint64_t bits = 0;
        std::string_view bytes;
        bool IsDefault() const { return bits == 0 && bytes.empty(); }
    };

    bool EncodeMessage(const MessageLayout& layout, int table, int depth);
    bool EncodeField(const FieldLayout& field, int value, int depth);
    bool EncodeList(const FieldLayout& field, int list, int depth);
    bool EncodeMap(const FieldLayout& field, int map, int depth);
    // Writes tag and value; a message value is encoded from the table at `value`.
    bool EncodeValue(const FieldLayout& field, int value, int depth);
    bool ToScalar(const FieldLayout& field, int value, Scalar& scalar);
    bool ToEnum(const FieldLayout& field, int value, std::int32_t& number);
    void WriteScalar(const FieldLayout& field, const Scalar& scalar);
    // The value alone, as packed elements are written.
    void WriteBare(const FieldLayout& field, const Scalar& scalar);
    void WriteTag(const FieldLayout& field);
    std::string KeyText(int index) const;

    lua_State* m_lua;
    Schema& m_schema;
    std::string* m_out = nullptr;
    ErrorPath m_error;
};

}  // namespace Vela::LuaPb
