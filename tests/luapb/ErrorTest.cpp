// Values that do not fit their fields and bytes that are not a message: nil and an error text
// that names the place, never a crash and never a silently changed value.

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

// Each case is a type name, a table to encode and a piece of the error text. The search is plain
// (the fourth argument of find is true), so dots, brackets and quotes in the text match literally.
// The result must be nil plus a string that starts with the 11 characters "pb.encode: ". An error
// that pb.encode raised instead of returning would leave the loop and come back from Run, which
// fails the test too.
TEST_F(LuaPbTest, EncodeRefusesWhatDoesNotFitTheField) {
    // The limits are hit one step outside the range: 2^31 is one more than an int32 holds, and
    // 2^63 and 2^64 are the first values beyond int64 and uint64. List positions in the paths
    // count from 1, so {1, "a"} fails at packed_int32[2], and a map entry is named by its key and
    // then .key or .value. The bytes \237\160\128 spell U+D800, and \192\128 is a two-byte form of
    // U+0000. mode = 7 is refused because that enum is closed, unlike f_color. selfNested contains
    // itself, so only the depth limit ends the walk through it.
    EXPECT_EQ(Run(R"lua(
        local selfNested = {}
        selfNested.child = selfNested
        local cases = {
            {"test.Scalars", {f_int32 = {}}, "test.Scalars.f_int32: expected an integer, got table"},
            {"test.Scalars", {f_int32 = 1.5}, "test.Scalars.f_int32: 1.5 is not an integer"},
            {"test.Scalars", {f_int32 = 2^31}, "f_int32: 2147483648 is out of range"},
            {"test.Scalars", {f_int32 = -2^31 - 1}, "f_int32: -2147483649 is out of range"},
            {"test.Scalars", {f_sint32 = "2147483648"}, "f_sint32: 2147483648 is out of range"},
            {"test.Scalars", {f_uint32 = -1}, "f_uint32: -1 is out of range"},
            {"test.Scalars", {f_fixed32 = 2^32}, "f_fixed32: 4294967296 is out of range"},
            {"test.Scalars", {f_int32 = 0/0}, "f_int32: nan is not an integer"},
            {"test.Scalars", {f_int64 = 1/0}, "f_int64: inf is not an integer"},
            {"test.Scalars", {f_int64 = 2^63}, "f_int64: 9223372036854775808 is out of range"},
            {"test.Scalars", {f_uint64 = 2^64}, "f_uint64: 18446744073709551616 is out of range"},
            {"test.Scalars", {f_int64 = "9223372036854775808"}, "f_int64: \"9223372036854775808\" is out of range"},
            {"test.Scalars", {f_uint64 = "18446744073709551616"}, "f_uint64: \"18446744073709551616\" is out of range"},
            {"test.Scalars", {f_uint64 = "-1"}, "f_uint64: \"-1\" is out of range"},
            {"test.Scalars", {f_int64 = "12x"}, "f_int64: \"12x\" is not an integer"},
            {"test.Scalars", {f_int64 = ""}, "f_int64: \"\" is not an integer"},
            {"test.Scalars", {f_int64 = " 1"}, "f_int64: \" 1\" is not an integer"},
            {"test.Scalars", {f_sfixed64 = "1.0"}, "f_sfixed64: \"1.0\" is not an integer"},
            {"test.Scalars", {f_double = "1"}, "f_double: expected a number, got string"},
            {"test.Scalars", {f_float = 1e39}, "test.Scalars.f_float: 1e+39 is out of range of a float"},
            {"test.Scalars", {f_float = -1e39}, "f_float: -1e+39 is out of range of a float"},
            {"test.Scalars", {f_bool = 1}, "f_bool: expected a boolean, got number"},
            {"test.Scalars", {f_string = 5}, "f_string: expected a string, got number"},
            {"test.Scalars", {f_string = "ok\255"}, "f_string: invalid UTF-8 in a string field"},
            {"test.Scalars", {f_string = "\237\160\128"}, "f_string: invalid UTF-8"},   -- a surrogate
            {"test.Scalars", {f_string = "\192\128"}, "f_string: invalid UTF-8"},       -- overlong
            {"test.Scalars", {f_bytes = true}, "f_bytes: expected a string, got boolean"},
            {"test.Scalars", {f_color = "PINK"}, "f_color: \"PINK\" is not a value of enum test.Color"},
            {"test.Scalars", {f_color = 2^31}, "f_color: 2147483648 is out of range"},
            {"test.Scalars", {f_color = {}}, "f_color: expected an enum name or number, got table"},
            {"test.Scalars", {f_inner = 5}, "test.Scalars.f_inner: expected a table, got number"},
            {"test.Scalars", {f_inner = {nope = 1}}, "test.Scalars.f_inner: unknown field \"nope\""},
            {"test.Scalars", {nope = 1}, "test.Scalars: unknown field \"nope\""},
            {"test.Scalars", {[1] = 5}, "test.Scalars: unknown field 1 (field names are strings)"},
            {"test.Repeats", {packed_int32 = 5}, "packed_int32: expected a table (an array), got number"},
            {"test.Repeats", {packed_int32 = {1, 2, x = 3}}, "packed_int32: expected an array (keys 1 to n)"},
            {"test.Repeats", {packed_int32 = {[2] = 1}}, "packed_int32: expected an array (keys 1 to n)"},
            {"test.Repeats", {packed_int32 = {1, "a"}}, "test.Repeats.packed_int32[2]: \"a\" is not an integer"},
            {"test.Repeats", {strings = {"a", 1}}, "test.Repeats.strings[2]: expected a string, got number"},
            {"test.Repeats", {inners = {{id = 1}, {id = "x"}}}, "test.Repeats.inners[2].id: \"x\" is not an integer"},
            {"test.Maps", {by_name = 1}, "by_name: expected a table (a map), got number"},
            {"test.Maps", {by_name = {[1] = 2}}, "test.Maps.by_name[1].key: expected a string, got number"},
            {"test.Maps", {by_id = {[1.5] = "x"}}, "test.Maps.by_id[1.5].key: 1.5 is not an integer"},
            {"test.Maps", {by_name = {a = "x"}}, "test.Maps.by_name[\"a\"].value: \"x\" is not an integer"},
            {"test.Maps", {inners = {[1] = {bad = 1}}}, "test.Maps.inners[1].value: unknown field \"bad\""},
            {"test.Choice", {number = 1, text = "a"}, "of oneof \"pick\" are both set"},
            {"test.legacy.Settings", {}, "test.legacy.Settings: required field \"version\" is missing"},
            {"test.legacy.Settings", {version = 1, mode = 7}, "mode: 7 is not a value of enum test.legacy.Mode"},
            {"test.Node", selfNested, "nested deeper than 100 levels"},
        }
        for i, case in ipairs(cases) do
            local bytes, err = pb.encode(case[1], case[2])
            if bytes ~= nil or type(err) ~= "string" or not err:find(case[3], 1, true) then
                error("case " .. i .. ": " .. tostring(bytes) .. ", " .. tostring(err))
            end
            assert(err:sub(1, 11) == "pb.encode: ", err)
        end
    )lua"),
              "");
}

// Works like the encode cases, with raw bytes in place of the table. Lua's decimal escapes spell
// the wire format by hand: a tag is the field number times 8 plus the wire type, so \24 is field 3
// as a varint and \114 is field 14 with a length. The expected path shows how far the decoder got
// before it gave up, including the field inside a nested message, as in f_inner.id.
TEST_F(LuaPbTest, DecodeRefusesBytesThatAreNotTheMessage) {
    // The byte \9 announces field 1 as eight bytes and three follow. The length made of nine \255
    // and a \1 is 2^64 - 1, which would wrap around if it were added to a position before the
    // comparison. A varint has at most ten bytes, so eleven are refused even though the last one
    // ends it. In \10\2\1\255 the packed run holds 1 and then a byte that asks for another, hence
    // element [2]. \163\6 is 803, the start of group 100, so unknown groups count towards the
    // depth too. node99 is 100 messages deep, and the \10 prefix wraps it in one more.
    EXPECT_EQ(Run(R"lua(
        local node99 = {value = 1}
        for i = 1, 99 do node99 = {child = node99} end
        local bytes99 = assert(pb.encode("test.Node", node99))
        local cases = {
            {"test.Scalars", "\9\1\2\3", "test.Scalars.f_double: cut short inside a value"},
            {"test.Scalars", "\24", "test.Scalars.f_int32: cut short inside a value"},
            {"test.Scalars", "\114\5ab", "test.Scalars.f_string: length 5 goes beyond the input"},
            {"test.Scalars", "\114\255\255\255\255\15", "f_string: length 4294967295 goes beyond the input"},
            {"test.Scalars", "\114\255\255\255\255\255\255\255\255\255\1", "f_string: length 18446744073709551615 goes beyond the input"},
            {"test.Scalars", "\114", "f_string: cut short inside a length"},
            {"test.Scalars", "\24" .. ("\255"):rep(10) .. "\1", "f_int32: cut short inside a value"},
            {"test.Scalars", "\114\1\255", "test.Scalars.f_string: invalid UTF-8 in a string field"},
            {"test.Scalars", "\138\1\1\8", "test.Scalars.f_inner.id: cut short inside a value"},
            {"test.Scalars", "\138\1\5\8\1", "test.Scalars.f_inner: length 5 goes beyond the input"},
            {"test.Scalars", "\128", "test.Scalars: cut short inside a field tag"},
            {"test.Scalars", "\0", "test.Scalars: invalid field number 0"},
            {"test.Scalars", "\248\255\255\255\31\0", "invalid field number 1073741823"},
            {"test.Scalars", "\15", "test.Scalars: invalid wire type 7 of field 1"},
            {"test.Scalars", "\12", "test.Scalars: group end without a start, field 1"},
            {"test.Scalars", "\11\8\1", "test.Scalars: group 1 is not closed"},
            {"test.Scalars", "\11\20", "test.Scalars: group 1 ends as group 2"},
            {"test.Scalars", ("\163\6"):rep(120), "nested deeper than 100 levels"},
            {"test.Repeats", "\10\3\1\2", "test.Repeats.packed_int32: length 3 goes beyond the input"},
            {"test.Repeats", "\10\2\1\255", "test.Repeats.packed_int32[2]: cut short inside a value"},
            {"test.Repeats", "\34\3\0\0\0", "test.Repeats.packed_fixed32[1]: cut short inside a value"},
            {"test.Repeats", "\66\1\255", "test.Repeats.strings[1]: invalid UTF-8"},
            {"test.Repeats", "\82\1\8", "test.Repeats.inners[1].id: cut short inside a value"},
            {"test.Maps", "\10\3\10\1\255", "test.Maps.by_name.key: invalid UTF-8"},
            {"test.Maps", "\10\4\10\1a\16", "test.Maps.by_name.value: cut short inside a value"},
            {"test.Node", "\10" .. varint(#bytes99) .. bytes99, "nested deeper than 100 levels"},
            {"test.legacy.Settings", "", "test.legacy.Settings: required field \"version\" is missing"},
        }
        for i, case in ipairs(cases) do
            local value, err = pb.decode(case[1], case[2])
            if value ~= nil or type(err) ~= "string" or not err:find(case[3], 1, true) then
                error("case " .. i .. ": " .. tostring(value) .. ", " .. tostring(err))
            end
            assert(err:sub(1, 11) == "pb.decode: ", err)
        end
    )lua"),
              "");
}

// The helper fails() calls the function without pcall, so these cases also require that wrong
// arguments come back as nil and a text. If the module raised a Lua error instead, it would pass
// through fails() and end the chunk, and Run would return it. Scripts can therefore check the
// result of a call with a bad argument just as they check one with bad data.
TEST_F(LuaPbTest, BadArgumentsAndUnknownTypesAreErrors) {
    // A name must belong to a message: "test" is just the package of the test types, and
    // test.Color is an enum. The name of 100000 characters is cut to its first 200 plus "..." in
    // the error, so a huge argument does not make a huge message. Leaving out the second argument
    // reads as nil and is reported that way. The round trip at the end uses the same module after
    // all the failures, so a refused call must leave its state usable.
    EXPECT_EQ(Run(R"lua(
        fails("pb.encode: unknown message type \"nope.Type\"", pb.encode, "nope.Type", {})
        fails("pb.decode: unknown message type \"test\"", pb.decode, "test", "")
        fails("unknown message type \"\"", pb.decode, "", "")
        fails("unknown message type \"test.Color\"", pb.decode, "test.Color", "")   -- an enum
        fails("unknown message type \"" .. ("x"):rep(200) .. "...\"", pb.decode, ("x"):rep(100000), "")
        fails("pb.encode: expected a message type name, got number", pb.encode, 5, {})
        fails("pb.encode: expected a table, got string", pb.encode, "test.Inner", "id")
        fails("pb.encode: expected a table, got nil", pb.encode, "test.Inner")
        fails("pb.decode: expected a string of bytes, got table", pb.decode, "test.Inner", {})
        fails("pb.decode: expected a string of bytes, got nil", pb.decode, "test.Inner")
        -- After an error the module works as before.
        check_same(roundtrip("test.Inner", {id = 4}), {id = 4, label = ""})
    )lua"),
              "");
}

// The bytes \248\255\255\255\15 are the varint 2^32 - 8. Divided by 8 that gives field number 2^29
// - 1 = 536870911 with wire type 0, and the final \0 is its value. test.Inner has no such field,
// so the decoder skips it and returns the defaults.
TEST_F(LuaPbTest, WireFieldNumberLimitIsTwentyNineBits) {
    // The largest field number decodes (as an unknown field); one past it is refused above.
    EXPECT_EQ(Run(R"lua(
        check_same(pb.decode("test.Inner", "\248\255\255\255\15\0"), {id = 0, label = ""})
    )lua"),
              "");
}

}  // namespace
}  // namespace Vela::Testing
