// pb.load: descriptor sets accumulate, a set may be loaded again, and a bad set is refused
// without losing the types loaded before it.

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

// Turns the readable text form of a descriptor set into the bytes pb.load takes. Only the syntax
// of the text is checked here: a missing import or an undefined type is still valid data for a
// FileDescriptorSet, which is what lets the bad sets reach pb.load. EXPECT_TRUE does not stop the
// test, so after a typo the function still returns bytes, with the text printed in the failure.
std::string SerializedSet(const char* text) {
    google::protobuf::FileDescriptorSet set;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &set)) << text;
    return set.SerializeAsString();
}

// The fixture has already loaded both sets, so the first two loads are repeats and must still
// return true.
TEST_F(LuaPbTest, LoadingAgainAndAddingFilesWork) {
    SetGlobalBytes("EXTRA", SerializedSet(R"set(
        file { name: "extra.proto" package: "extra" syntax: "proto3" dependency: "common.proto"
               message_type { name: "Drop" field { name: "item" number: 1 type: TYPE_MESSAGE
                                                   label: LABEL_OPTIONAL type_name: ".game.ItemInfo" } } }
    )set"));
    // The set in EXTRA does not contain common.proto, so its item field resolves only against
    // types loaded earlier.
    EXPECT_EQ(Run(R"lua(
        assert(pb.load(SAMPLE_SET) == true)
        assert(pb.load(TEST_SET) == true)
        assert(pb.load(EXTRA) == true)   -- its import was loaded by an earlier set
        check_same(roundtrip("extra.Drop", {item = {item_id = 3}}).item.item_id, 3)
    )lua"),
              "");
}

// top.proto stands first but needs Base from the file after it, so the loader cannot simply build
// files in the order given. The round trip shows that the field is linked to the type from the
// second file.
TEST_F(LuaPbTest, FilesMayComeBeforeTheirImports) {
    SetGlobalBytes("SET", SerializedSet(R"set(
        file { name: "top.proto" package: "order" dependency: "base.proto"
               message_type { name: "Top" field { name: "base" number: 1 type: TYPE_MESSAGE
                                                  label: LABEL_OPTIONAL type_name: ".order.Base" } } }
        file { name: "base.proto" package: "order"
               message_type { name: "Base" field { name: "n" number: 1 type: TYPE_INT32 label: LABEL_OPTIONAL } } }
    )set"));
    EXPECT_EQ(Run(R"lua(
        assert(pb.load(SET))
        check_same(roundtrip("order.Top", {base = {n = 1}}), {base = {n = 1}})
    )lua"),
              "");
}

TEST_F(LuaPbTest, BadSetsAreRefusedAndLoseNothing) {
    struct Case {
        const char* set;
        const char* error;
    };
    // Each text starts with the file at fault. b.proto and c.proto import each other, so neither
    // can be built first, and the error names b.proto, the first in the set. The e.proto case
    // clashes with test.Inner from the set the fixture loaded.
    const Case cases[] = {
        {R"set(file { name: "a.proto" dependency: "missing.proto" })set",
         "pb.load: a.proto: imports \"missing.proto\", which is neither loaded nor buildable from the set"},
        {R"set(file { name: "b.proto" dependency: "c.proto" } file { name: "c.proto" dependency: "b.proto" })set",
         "pb.load: b.proto: imports \"c.proto\""},
        {R"set(file { name: "d.proto" package: "d" message_type { name: "M" field { name: "x" number: 1
              type: TYPE_MESSAGE label: LABEL_OPTIONAL type_name: ".nope.T" } } })set",
         "pb.load: d.proto: d.M.x: \".nope.T\" is not defined."},
        {R"set(file { name: "e.proto" package: "test" message_type { name: "Inner" } })set",
         "pb.load: e.proto: test.Inner: \"test.Inner\" is already defined in file \"kinds.proto\"."},
        {R"set(file { name: "f.proto" message_type { name: "M" field { name: "x" number: 0 type: TYPE_INT32
              label: LABEL_OPTIONAL } } })set",
         "pb.load: f.proto: M.x: Field numbers must be positive integers."},
    };
    // The cases share one Lua state, so the check after the loop runs with all these refusals
    // behind it.
    for (const Case& c : cases) {
        SetGlobalBytes("SET", SerializedSet(c.set));
        // A failed load returns false, not nil. The text leaves through a global because the
        // chunk's locals end with it.
        EXPECT_EQ(Run(R"lua(
            local ok, err = pb.load(SET)
            assert(ok == false, "loaded")
            LAST_ERROR = err
        )lua"),
                  "");
        EXPECT_NE(GlobalBytes("LAST_ERROR").find(c.error), std::string::npos)
            << GlobalBytes("LAST_ERROR") << "\n  expected: " << c.error;
    }
    // Both an endless varint and a real set cut short by three bytes must be told apart from an
    // empty input, which has its own text.
    EXPECT_EQ(Run(R"lua(
        fails("pb.load: empty descriptor set", pb.load, "")
        fails("pb.load: not a serialized FileDescriptorSet", pb.load, "\255\255\255")
        fails("pb.load: not a serialized FileDescriptorSet", pb.load, SAMPLE_SET:sub(1, #SAMPLE_SET - 3))
        fails("pb.load: expected the bytes of a descriptor set, got nil", pb.load)
        -- What was loaded before still works.
        check_same(roundtrip("game.Heartbeat", {seq = 3}), {seq = 3, client_time = 0})
    )lua"),
              "");
}

TEST_F(LuaPbTest, ClearForgetsEveryType) {
    // SAMPLE_SET is an ordinary Lua string, so it outlives pb.clear and can be loaded again under
    // the same file names.
    EXPECT_EQ(Run(R"lua(
        pb.clear()
        fails("unknown message type \"game.Heartbeat\"", pb.encode, "game.Heartbeat", {})
        assert(pb.load(SAMPLE_SET))
        check_same(roundtrip("game.Heartbeat", {seq = 3}), {seq = 3, client_time = 0})
    )lua"),
              "");
}

// In LuaJIT __gc works on userdata and not on plain tables, hence newproxy. The full collection
// comes before the proxy exists, so the proxy is still waiting to be finalized when the decode
// starts allocating its 300 items. Without the assert on cleared the test could pass with the
// finalizer never having run. The last call checks that the clear was put off and not dropped.
TEST_F(LuaPbTest, ClearFromAFinalizerDuringADecodeWaitsForIt) {
    // The collector may run a script's finalizer while pb.decode makes tables; one that clears
    // the types must not pull the layouts from under the decode.
    EXPECT_EQ(Run(R"lua(
        local bag = {}
        for i = 1, 300 do bag[i] = {item_id = i, attrs = {i}} end
        local bytes = assert(pb.encode("game.RoleInfo", {bag = bag}))
        -- A collector that never pauses: its cycles run within the decode's allocations.
        collectgarbage("setpause", 0)
        collectgarbage("setstepmul", 1000)
        collectgarbage("collect")
        local cleared = false
        local proxy = newproxy(true)
        getmetatable(proxy).__gc = function() pb.clear(); cleared = true end
        proxy = nil
        local role = pb.decode("game.RoleInfo", bytes)
        collectgarbage("setpause", 200)
        collectgarbage("setstepmul", 200)
        assert(cleared, "the finalizer did not run during the decode")
        assert(role and #role.bag == 300 and role.bag[300].attrs[1] == 300)
        fails("unknown message type", pb.decode, "game.RoleInfo", bytes)
    )lua"),
              "");
}

}  // namespace
}  // namespace Vela::Testing
