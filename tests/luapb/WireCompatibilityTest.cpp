// The bytes pb.encode writes are what libprotobuf reads, and pb.decode reads what libprotobuf
// writes: each case is a Lua table and the same message in protobuf's text format.

#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

using google::protobuf::Message;

// Holds pb.encode and pb.decode against libprotobuf as the reference. The fixture loads the test
// descriptor set into its own pool and builds messages from it at run time, so no generated
// classes are needed. In each case the text form becomes the expected message. The Lua table is
// encoded, handed over through the ENCODED global and parsed by libprotobuf, then libprotobuf's
// bytes go back through SERIALIZED and are decoded in Lua. The last test compares raw bytes
// instead of messages.
class WireCompatibilityTest : public LuaPbTest {
protected:
    WireCompatibilityTest() {
        google::protobuf::FileDescriptorSet set;
        EXPECT_TRUE(set.ParseFromString(ReadFileBytes(VELA_LUAPB_TEST_PROTO_SET)));
        // BuildFile returns null for a file whose imports are not in the pool yet, so the set has
        // to list a file after those it depends on.
        for (const auto& file : set.file()) EXPECT_NE(m_pool.BuildFile(file), nullptr);
    }

    // Takes the full name, package included, such as test.Maps. The prototype belongs to the
    // factory; New() makes a separate empty message that the caller owns.
    std::unique_ptr<Message> NewMessage(const char* type) {
        const auto* descriptor = m_pool.FindMessageTypeByName(type);
        EXPECT_NE(descriptor, nullptr) << type;
        return std::unique_ptr<Message>(m_factory.GetPrototype(descriptor)->New());
    }

    std::unique_ptr<Message> FromText(const char* type, const char* text) {
        std::unique_ptr<Message> message = NewMessage(type);
        EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, message.get())) << text;
        return message;
    }

    // Keep the pool above the factory: the factory holds a pointer to it, and members are
    // destroyed in reverse order, so the factory goes first. Messages must be gone before either,
    // which holds while tests keep them in locals.
    google::protobuf::DescriptorPool m_pool;
    google::protobuf::DynamicMessageFactory m_factory{&m_pool};
};

TEST_F(WireCompatibilityTest, BothDirectionsAgreeWithLibprotobuf) {
    struct Case {
        const char* type;
        const char* lua;   // a table expression
        const char* text;  // the same message in text format
    };
    // Integers a double cannot hold exactly are written as strings: 9007199254740993 is 2^53 + 1
    // and would round to its even neighbour. Enums appear by name, or as a number where no name is
    // used, as in f_color = 7. Zeros such as number = 0 are given on purpose, since a field that
    // tracks presence is different when set to zero and when unset.
    const Case cases[] = {
        {"test.Scalars",
         R"({f_double = 0.1, f_float = -2.5, f_int32 = -7, f_int64 = "-9223372036854775808", f_uint32 = 4294967295,
             f_uint64 = "18446744073709551615", f_sint32 = -2147483648, f_sint64 = "9223372036854775807",
             f_fixed32 = 1, f_fixed64 = "9007199254740993", f_sfixed32 = -2147483648, f_sfixed64 = -1,
             f_bool = true, f_string = "héllo", f_bytes = "\0\255", f_color = "GREEN", f_inner = {id = 1},
             f_optional = 0})",
         R"(f_double: 0.1 f_float: -2.5 f_int32: -7 f_int64: -9223372036854775808 f_uint32: 4294967295
            f_uint64: 18446744073709551615 f_sint32: -2147483648 f_sint64: 9223372036854775807 f_fixed32: 1
            f_fixed64: 9007199254740993 f_sfixed32: -2147483648 f_sfixed64: -1 f_bool: true
            f_string: "h\303\251llo" f_bytes: "\000\377" f_color: GREEN f_inner { id: 1 } f_optional: 0)"},
        {"test.Scalars", R"({f_int32 = -1, f_sint64 = -1, f_color = 7})",
         R"(f_int32: -1 f_sint64: -1 f_color: 7)"},
        {"test.Repeats",
         R"({packed_int32 = {1, -1, 300}, packed_sint64 = {-1, 1}, packed_double = {1.5}, packed_fixed32 = {7, 8},
             packed_bool = {true, false}, packed_color = {"BLUE", 5}, unpacked_int32 = {-2, 2},
             strings = {"a", ""}, blobs = {"\1"}, inners = {{id = 1}, {label = "b"}}, packed_uint64 = {"18446744073709551615"}})",
         R"(packed_int32: [1, -1, 300] packed_sint64: [-1, 1] packed_double: 1.5 packed_fixed32: [7, 8]
            packed_bool: [true, false] packed_color: [BLUE, 5] unpacked_int32: [-2, 2] strings: ["a", ""]
            blobs: "\001" inners { id: 1 } inners { label: "b" } packed_uint64: 18446744073709551615)"},
        {"test.Maps",
         R"({by_name = {a = 1, b = 0}, by_id = {[-3] = "x"}, inners = {["9007199254740993"] = {id = 2}},
             colors = {[1] = "BLUE"}, flags = {[true] = "t"}, values = {[-1] = 0.25}})",
         R"(by_name { key: "a" value: 1 } by_name { key: "b" value: 0 } by_id { key: -3 value: "x" }
            inners { key: 9007199254740993 value { id: 2 } } colors { key: 1 value: BLUE }
            flags { key: true value: "t" } values { key: -1 value: 0.25 })"},
        {"test.Choice", R"({inner = {label = "c"}, after = 3})", R"(inner { label: "c" } after: 3)"},
        {"test.Choice", R"({number = 0})", R"(number: 0)"},
        {"test.legacy.Settings",
         R"({version = 1, volume = 80, mode = "EASY", ids = {1, 2}, packed_ids = {3, 4}})",
         R"(version: 1 volume: 80 mode: EASY ids: [1, 2] packed_ids: [3, 4])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        const auto expected = FromText(c.type, c.text);

        SetGlobalBytes("TYPE", c.type);
        // The table is spliced in as Lua source, so it must be an expression. Run returns an empty
        // string on success; a failure ends the whole test, since the later steps read ENCODED.
        ASSERT_EQ(Run(std::string("ENCODED = assert(pb.encode(TYPE, ") + c.lua + "))"), "");
        const auto parsed = NewMessage(c.type);
        ASSERT_TRUE(parsed->ParseFromString(GlobalBytes("ENCODED")));
        // Messages are compared rather than bytes because the order of map entries on the wire is
        // not fixed.
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, *expected))
            << parsed->ShortDebugString() << "\n  expected: " << expected->ShortDebugString();

        // TYPE is still set from the first half. The same table source is spliced in again, now as
        // the first argument of subset, which walks only the given keys and so tolerates added
        // defaults.
        SetGlobalBytes("SERIALIZED", expected->SerializeAsString());
        EXPECT_EQ(Run(std::string(R"lua(
            local decoded = assert(pb.decode(TYPE, SERIALIZED))
            -- Every field given must come back as given; the rest are defaults.
            local function subset(given, got, path)
                for k, v in pairs(given) do
                    if type(v) == "table" then subset(v, got[k], path .. "." .. tostring(k))
                    elseif got[k] ~= v then error(path .. "." .. tostring(k) .. ": " .. tostring(got[k])) end
                end
            end
            subset()lua") +
                      c.lua + R"lua(, decoded, TYPE)
            -- Decoding our own encoding gives the same table.
            check_same(pb.decode(TYPE, ENCODED), decoded)
        )lua"),
                  "");
    }
}

TEST_F(WireCompatibilityTest, Proto3EncodingMatchesLibprotobufByteForByte) {
    // Without maps, field order and packing are fixed: the bytes must be libprotobuf's own.
    const auto expected =
        FromText("test.Repeats", R"(packed_int32: [1, -1] unpacked_int32: [3] strings: "x")");
    // One field per call leaves nothing to the order in which a Lua table is walked. Joined
    // protobuf encodings parse as one merged message, so the three parts can be compared with a
    // single serialized message. The -1 is the telling value: as an int32 it is sign-extended to a
    // ten-byte varint, which makes the packed payload 1 + 10 = 11 bytes.
    EXPECT_EQ(Run(R"lua(
        local bytes = assert(pb.encode("test.Repeats", {packed_int32 = {1, -1}}))
        ENCODED = bytes .. assert(pb.encode("test.Repeats", {unpacked_int32 = {3}})) ..
                  assert(pb.encode("test.Repeats", {strings = {"x"}}))
    )lua"),
              "");
    EXPECT_EQ(GlobalBytes("ENCODED"), expected->SerializeAsString());
}

}  // namespace
}  // namespace Vela::Testing
