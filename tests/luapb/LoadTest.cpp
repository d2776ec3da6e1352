// pb.load: descriptor sets accumulate, a set may be loaded again, and a bad set is refused
// without losing the types loaded before it.

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

std::string SerializedSet(const char* text) {
    google::protobuf::FileDescriptorSet set;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &set)) << text;
    return set.SerializeAsString();
}

TEST_F(LuaPbTest, LoadingAgainAndAddingFilesWork) {
    SetGlobalBytes("EXTRA", SerializedSet(R"pb(
        file { name: "extra.proto" package: "extra" syntax: "proto3" dependency: "common.proto"
               message_type { name: "Drop" field { name: "item" number: 1 type: TYPE_MESSAGE
                                                   label: LABEL_OPTIONAL type_name: ".game.ItemInfo" } } }
    )pb"));
    EXPECT_EQ(Run(R"lua(
        assert(pb.load(SAMPLE_SET) == true)
        assert(pb.load(TEST_SET) == true)
        assert(pb.load(EXTRA) == true)   -- its import was loaded by an earlier set
        check_same(roundtrip("extra.Drop", {item = {item_id = 3}}).item.item_id, 3)
    )lua"),
              "");
}

TEST_F(LuaPbTest, FilesMayComeBeforeTheirImports) {
    SetGlobalBytes("SET", SerializedSet(R"pb(
        file { name: "top.proto" package: "order" dependency: "base.proto"
               message_type { name: "Top" field { name: "base" number: 1 type: TYPE_MESSAGE
                                                  label: LABEL_OPTIONAL type_name: ".order.Base" } } }
        file { name: "base.proto" package: "order"
               message_type { name: "Base" field { name: "n" number: 1 type: TYPE_INT32 label: LABEL_OPTIONAL } } }
    )pb"));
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
    const Case cases[] = {
        {R"pb(file { name: "a.proto" dependency: "missing.proto" })pb",
         "pb.load: a.proto: imports \"missing.proto\", which is neither loaded nor buildable from the set"},
        {R"pb(file { name: "b.proto" dependency: "c.proto" } file { name: "c.proto" dependency: "b.proto" })pb",
         "pb.load: b.proto: imports \"c.proto\""},
        {R"pb(file { name: "d.proto" package: "d" message_type { name: "M" field { name: "x" number: 1
              type: TYPE_MESSAGE label: LABEL_OPTIONAL type_name: ".nope.T" } } })pb",
         "pb.load: d.proto: d.M.x: \".nope.T\" is not defined."},
        {R"pb(file { name: "e.proto" package: "test" message_type { name: "Inner" } })pb",
         "pb.load: e.proto: test.Inner: \"test.Inner\" is already defined in file \"kinds.proto\"."},
        {R"pb(file { name: "f.proto" message_type { name: "M" field { name: "x" number: 0 type: TYPE_INT32
              label: LABEL_OPTIONAL } } })pb",
         "pb.load: f.proto: M.x: Field numbers must be positive integers."},
    };
    for (const Case& c : cases) {
        SetGlobalBytes("SET", SerializedSet(c.set));
        EXPECT_EQ(Run(R"lua(
            local ok, err = pb.load(SET)
            assert(ok == false, "loaded")
            LAST_ERROR = err
        )lua"),
                  "");
        EXPECT_NE(GlobalBytes("LAST_ERROR").find(c.error), std::string::npos)
            << GlobalBytes("LAST_ERROR") << "\n  expected: " << c.error;
    }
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
    EXPECT_EQ(Run(R"lua(
        pb.clear()
        fails("unknown message type \"game.Heartbeat\"", pb.encode, "game.Heartbeat", {})
        assert(pb.load(SAMPLE_SET))
        check_same(roundtrip("game.Heartbeat", {seq = 3}), {seq = 3, client_time = 0})
    )lua"),
              "");
}

}  // namespace
}  // namespace Vela::Testing
