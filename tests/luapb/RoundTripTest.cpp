// Lua tables through pb.encode and back through pb.decode: every kind of field, enums both ways,
// 64-bit values beyond what a double holds, nested, repeated, map and oneof fields, defaults.

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

// The numbers are picked to come back exactly: 0.5 fits a float without rounding, which 0.1 would
// not. 4000000000 in f_fixed32 is beyond int32, so reading it as signed would turn it negative.
TEST_F(LuaPbTest, EveryScalarKindRoundTrips) {
    // roundtrip also returns the bytes, but as it is not the last argument here Lua keeps just its
    // first result, and value stays the second argument.
    EXPECT_EQ(Run(R"lua(
        local value = {
            f_double = -1.25e300, f_float = 0.5, f_int32 = -2147483648, f_int64 = -5,
            f_uint32 = 4294967295, f_uint64 = 12345, f_sint32 = -77, f_sint64 = -9007199254740992,
            f_fixed32 = 4000000000, f_fixed64 = 7, f_sfixed32 = -1, f_sfixed64 = -2,
            f_bool = true, f_string = "名字 name", f_bytes = "\0\255\1binary\0",
            f_color = "BLUE", f_inner = {id = 3, label = "in"}, f_optional = 0,
        }
        check_same(roundtrip("test.Scalars", value), value)
    )lua"),
              "");
}

// check_same compares in both directions, so the expected tables also state what must be nil: if
// f_inner or f_optional were filled in, the comparison would fail on the extra key.
TEST_F(LuaPbTest, AbsentFieldsDecodeAsDefaults) {
    // version has to be given in the proto2 case because it is required, and encoding without it
    // is an error.
    EXPECT_EQ(Run(R"lua(
        -- proto3: scalars read as their defaults, lists and maps as empty tables; messages,
        -- oneof members and `optional` fields stay nil so that scripts can test for them.
        check_same(pb.decode("test.Scalars", ""), {
            f_double = 0, f_float = 0, f_int32 = 0, f_int64 = 0, f_uint32 = 0, f_uint64 = 0,
            f_sint32 = 0, f_sint64 = 0, f_fixed32 = 0, f_fixed64 = 0, f_sfixed32 = 0, f_sfixed64 = 0,
            f_bool = false, f_string = "", f_bytes = "", f_color = "RED",
        })
        check_same(pb.decode("test.Choice", ""), {after = 0})
        local repeats = pb.decode("test.Repeats", "")
        for _, name in ipairs({"packed_int32", "strings", "inners", "unpacked_int32"}) do
            check_same(repeats[name], {})
        end
        check_same(pb.decode("test.Maps", "").by_name, {})
        -- proto2: the declared defaults.
        check_same(pb.decode("test.legacy.Settings", pb.encode("test.legacy.Settings", {version = 2})), {
            volume = 80, nickname = "player", mode = "HARD", muted = false, version = 2, ids = {},
            packed_ids = {}, raw_name = "", text = "",
        })
        -- proto3 does not write defaults; an `optional` field is written even when it is one.
        assert(pb.encode("test.Scalars", {f_int32 = 0, f_string = "", f_bool = false, f_color = "RED"}) == "")
        assert(pb.decode("test.Scalars", pb.encode("test.Scalars", {f_optional = 0})).f_optional == 0)
    )lua"),
              "");
}

// A decoded enum is a string when its number has a name and a number otherwise, so scripts that
// read one must expect both.
TEST_F(LuaPbTest, EnumsEncodeByNameOrNumberAndDecodeAsNames) {
    // The sparse enum has names for -5 and 100000, and the cases next to them, -4 and 99999, must
    // stay numbers. This catches a lookup that is off by one at the edge of a range. "UNO" and
    // "ONE" share the number 1, so the wire cannot tell them apart and the name given is not
    // always the name that returns.
    EXPECT_EQ(Run(R"lua(
        local cases = {
            {given = "GREEN", decoded = "GREEN"},
            {given = 2, decoded = "BLUE"},
            {given = 0, decoded = "RED"},
            {given = 42, decoded = 42},      -- proto3 enums are open: a number without a name stays a number
            {given = -3, decoded = -3},
        }
        for i, case in ipairs(cases) do
            local back = roundtrip("test.Scalars", {f_color = case.given})
            if back.f_color ~= case.decoded then
                error("case " .. i .. ": " .. tostring(back.f_color))
            end
        end
        local back = roundtrip("test.Repeats", {packed_color = {"BLUE", 1, 9}})
        check_same(back.packed_color, {"BLUE", "GREEN", 9})
        assert(roundtrip("test.legacy.Settings", {version = 1, mode = 1}).mode == "EASY")

        -- Negative and far-apart numbers, and two names for one number (the first is reported).
        local numbered = {
            {"sparse", "NEGATIVE", "NEGATIVE"}, {"sparse", 100000, "FAR"}, {"sparse", -4, -4},
            {"sparse", 99999, 99999}, {"aliased", "UNO", "ONE"}, {"aliased", -1, "MINUS"},
            {"aliased", 2, 2}, {"aliased", -2, -2},
        }
        for i, case in ipairs(numbered) do
            local got = roundtrip("test.Enums", {[case[1]] = case[2]})[case[1]]
            if got ~= case[3] then error("case " .. i .. ": " .. tostring(got)) end
        end
        check_same(roundtrip("test.Enums", {sparse_list = {"FAR", -5, 7, 0}}).sparse_list,
                   {"FAR", "NEGATIVE", 7, "SPARSE_ZERO"})
    )lua"),
              "");
}

// The comparison is Lua's own ~=, which never treats "42" and 42 as equal, so each case fixes the
// type of the result as well as its value.
TEST_F(LuaPbTest, SixtyFourBitValuesKeepEveryBit) {
    // Numbers come back up to 2^53 = 9007199254740992 on either side of zero, and strings beyond
    // that. 2^53 + 1 must be given as a string, since a double would round it to 2^53 before the
    // encoder saw it. The rule looks at the size and not at the form of the input: "42" returns as
    // the number 42, and 2^60 returns as a string although a double holds it. Map keys follow the
    // same rule, so one map can have both string and number keys, and a list can mix both kinds of
    // element.
    EXPECT_EQ(Run(R"lua(
        -- A value a double holds exactly decodes as a number, any other as a decimal string.
        local signed = {
            {0, 0}, {-1, -1}, {2^53, 2^53}, {-2^53, -2^53},
            {"9007199254740993", "9007199254740993"},      -- 2^53 + 1
            {"-9007199254740993", "-9007199254740993"},
            {"9223372036854775807", "9223372036854775807"}, -- INT64_MAX
            {"-9223372036854775808", "-9223372036854775808"}, -- INT64_MIN
            {-2^63, "-9223372036854775808"},
            {2^60, "1152921504606846976"},                 -- exact as a double, but beyond 2^53
            {"42", 42},
        }
        local unsigned = {
            {0, 0}, {2^53, 2^53}, {"9007199254740993", "9007199254740993"},
            {"18446744073709551615", "18446744073709551615"}, -- UINT64_MAX
            {"9223372036854775808", "9223372036854775808"},
            {2^63, "9223372036854775808"},
        }
        local function check(typeName, field, cases)
            for i, case in ipairs(cases) do
                local back = roundtrip(typeName, {[field] = case[1]})
                if back[field] ~= case[2] then
                    error(field .. " case " .. i .. ": " .. tostring(back[field]) .. " (" .. type(back[field]) .. ")")
                end
            end
        end
        for _, field in ipairs({"f_int64", "f_sint64", "f_sfixed64"}) do check("test.Scalars", field, signed) end
        for _, field in ipairs({"f_uint64", "f_fixed64"}) do check("test.Scalars", field, unsigned) end

        -- In lists and as map keys too.
        local back = roundtrip("test.Repeats", {
            packed_sint64 = {"-9223372036854775808", "9223372036854775807", -1},
            packed_uint64 = {"18446744073709551615", 1},
        })
        check_same(back.packed_sint64, {"-9223372036854775808", "9223372036854775807", -1})
        check_same(back.packed_uint64, {"18446744073709551615", 1})
        local maps = roundtrip("test.Maps", {
            inners = {["-9223372036854775808"] = {id = 1}, [5] = {id = 2}},
            colors = {["18446744073709551615"] = "GREEN"},
        })
        check_same(maps.inners, {["-9223372036854775808"] = {id = 1, label = ""}, [5] = {id = 2, label = ""}})
        check_same(maps.colors, {["18446744073709551615"] = "GREEN"})

        -- What decode gave goes back in unchanged.
        local id = roundtrip("game.ItemInfo", {uid = "9007199254740993"}).uid
        assert(pb.decode("game.ItemInfo", pb.encode("game.ItemInfo", {uid = id})).uid == "9007199254740993")
    )lua"),
              "");
}

// The result is compared with the input itself, so the input has to spell out what decoding fills
// in: label = "" in the inner messages, and an empty table for packed_uint64.
TEST_F(LuaPbTest, NestedRepeatedAndPackedFieldsRoundTrip) {
    // The item uids reach 1000 * 1000003 = 1000003000, far below 2^53, and so stay numbers.
    // role_id is 2^53 + 3 and gold is the largest uint64, so both are written as strings to match
    // what decode returns.
    EXPECT_EQ(Run(R"lua(
        local value = {
            packed_int32 = {1, -1, 2147483647, -2147483648, 0},
            packed_sint64 = {-3, 3},
            packed_double = {0.25, -1e-300, 1/0},
            packed_fixed32 = {0, 4294967295},
            packed_bool = {true, false, true},
            packed_color = {"RED", "BLUE"},
            unpacked_int32 = {5, 6, 7},
            strings = {"a", "", "三"},
            blobs = {"\0", "\255\254"},
            inners = {{id = 1, label = "one"}, {id = 2, label = ""}, {id = 0, label = ""}},
            packed_uint64 = {},
        }
        check_same(roundtrip("test.Repeats", value), value)

        -- A long list and a message nested in messages of the sample game.
        local bag = {}
        for i = 1, 1000 do bag[i] = {uid = i * 1000003, item_id = i, count = i % 7, quality = "PURPLE", bound = i % 2 == 0, attrs = {i, -i}, expire_time = 0} end
        local answer = {
            code = "OK", server_time = 1700000000123, session_key = "\1\2\3", notice = "欢迎",
            role = {role_id = "9007199254740995", name = "勇者", level = 60, job = 2, exp = 10, gold = "18446744073709551615",
                    position = {x = 1.5, y = 0, z = -2.25}, bag = bag, currencies = {gem = 10, coin = 0}, titles = {"a", "b"}},
        }
        check_same(roundtrip("game.LoginAnswer", answer), answer)
        -- Names with the leading dot are the same type.
        check_same(pb.decode(".game.LoginAnswer", pb.encode(".game.LoginAnswer", answer)), answer)
    )lua"),
              "");
}

// The keys cover strings, negative and zero integers, and booleans.
TEST_F(LuaPbTest, MapsOfEveryKeyKindRoundTrip) {
    // Several entries have a default for a key or a value, such as "", 0, false or an inner
    // message with nothing set. They must still come back as entries, because a map entry exists
    // even when its content equals the defaults. The color 77 has no name and stays a number, as
    // it does outside maps.
    EXPECT_EQ(Run(R"lua(
        local value = {
            by_name = {a = 1, [""] = -1, ["名"] = 2147483647},
            by_id = {[1] = "one", [-2147483648] = "", [0] = "zero"},
            inners = {[7] = {id = 7, label = "seven"}, [-1] = {id = 0, label = ""}},
            colors = {[3] = "BLUE", [4] = 77},
            flags = {[true] = "\0yes", [false] = ""},
            values = {[-5] = 0.5, [5] = -0.5},
        }
        check_same(roundtrip("test.Maps", value), value)
    )lua"),
              "");
}

// The field after lies outside the oneof, so it gets its default 0 whichever member is set.
TEST_F(LuaPbTest, OneofKeepsTheMemberThatCameLast) {
    // {number = 0} must return number = 0: a oneof member records that it was set, so its zero is
    // written, unlike that of a plain proto3 field. Joining two encodings makes one valid message,
    // which is how both members get onto the wire although pb.encode refuses them together. A
    // number left over from the first part would fail the comparison as an extra key.
    EXPECT_EQ(Run(R"lua(
        check_same(roundtrip("test.Choice", {text = "t", after = 1}), {text = "t", after = 1})
        check_same(roundtrip("test.Choice", {inner = {id = 1}}), {inner = {id = 1, label = ""}, after = 0})
        check_same(roundtrip("test.Choice", {number = 0}), {number = 0, after = 0})
        -- On the wire two members may follow each other; the later one wins.
        local both = pb.encode("test.Choice", {number = 5}) .. pb.encode("test.Choice", {text = "later"})
        check_same(pb.decode("test.Choice", both), {text = "later", after = 0})
    )lua"),
              "");
}

// Joining the bytes of two messages stands for one message whose fields occur twice, which
// protobuf defines as a merge.
TEST_F(LuaPbTest, RepeatedOccurrencesFollowProtobufRules) {
    // The second f_inner carries just a label, so id = 1 from the first survives, while the plain
    // f_int32 takes the later value 2. In the hand-written bytes \8 is field 1 as a varint and \58
    // is field 7 with a length (7 * 8 + 2). The unknown fields are numbers 100 and 101: a varint,
    // eight bytes, four bytes, a length of 2 with "ab", and a group with a varint inside. The
    // known field \8\5 follows them, so id = 5 comes out only if each skip ended on the right
    // byte.
    EXPECT_EQ(Run(R"lua(
        -- A message field that comes twice is merged; a list's elements may be interleaved with
        -- other fields, packed and unpacked alike.
        local first = pb.encode("test.Scalars", {f_inner = {id = 1}, f_int32 = 1})
        local second = pb.encode("test.Scalars", {f_inner = {label = "x"}, f_int32 = 2})
        local merged = pb.decode("test.Scalars", first .. second)
        check_same(merged.f_inner, {id = 1, label = "x"})
        assert(merged.f_int32 == 2)

        local a = pb.encode("test.Repeats", {packed_int32 = {1, 2}, strings = {"a"}, unpacked_int32 = {9}})
        local b = pb.encode("test.Repeats", {packed_int32 = {3}, strings = {"b"}, unpacked_int32 = {8}})
        local lists = pb.decode("test.Repeats", a .. b)
        check_same(lists.packed_int32, {1, 2, 3})
        check_same(lists.strings, {"a", "b"})
        check_same(lists.unpacked_int32, {9, 8})

        -- A packed field read from unpacked elements, and an unpacked one from a packed run.
        local unpacked = "\8\1\8\2"                        -- field 1 (packed_int32), two varints
        check_same(pb.decode("test.Repeats", unpacked).packed_int32, {1, 2})
        local packed = "\58\2\5\6"                         -- field 7 (unpacked_int32), packed
        check_same(pb.decode("test.Repeats", packed).unpacked_int32, {5, 6})

        -- Unknown fields of every wire type are skipped, groups included.
        local unknown = "\160\6\1" .. "\169\6" .. ("\0"):rep(8) .. "\173\6\0\0\0\0" ..
                        "\162\6\2ab" .. "\163\6\160\6\1\164\6"
        check_same(pb.decode("test.Inner", unknown .. "\8\5"), {id = 5, label = ""})
    )lua"),
              "");
}

// The innermost node plus 99 wrappers make exactly 100 levels, the deepest that passes;
// ErrorTest.cpp adds one more and expects a refusal.
TEST_F(LuaPbTest, NestingUpToTheLimitWorks) {
    // Walking down 99 children to value = 1 shows that the depth was kept in full and not cut off
    // at some level.
    EXPECT_EQ(Run(R"lua(
        local node = {value = 1}
        for i = 1, 99 do node = {child = node} end
        local bytes = assert(pb.encode("test.Node", node))
        local back = assert(pb.decode("test.Node", bytes))
        for i = 1, 99 do back = back.child end
        assert(back.value == 1)
    )lua"),
              "");
}

// Calling the preload entry directly runs the module's opener a second time, where require would
// return the module it has cached. Both modules then live in one Lua state, so the loaded types
// must belong to the single opening. The last line checks that opening another one leaves the
// first with its types.
TEST_F(LuaPbTest, EachOpeningHasItsOwnTypes) {
    // Every Lua state opens the module anew: types loaded in one are unknown in another.
    EXPECT_EQ(Run(R"lua(
        local fresh = package.preload.pb()
        local value, err = fresh.decode("test.Inner", "")
        assert(value == nil and err:find("unknown message type", 1, true), err)
        assert(pb.decode("test.Inner", ""))
    )lua"),
              "");
}

}  // namespace
}  // namespace Vela::Testing
