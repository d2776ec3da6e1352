#pragma once
// A real LuaJIT state with the standard libraries and the "pb" module (as a preload entry, the
// way scripts require it), with the sample and test descriptor sets loaded, plus a few helpers
// for the test chunks:
//   check_same(a, b)             deep equality of Lua values, or an error naming the first difference
//   roundtrip(type, table)       decode(encode(table)), asserting both succeed; also returns the bytes
//   fails(text, f, ...)          f(...) must return nil/false and an error containing `text`
//   varint(n)                    the protobuf varint bytes of a non-negative integer
//   SAMPLE_SET, TEST_SET         the descriptor sets' bytes

#include <gtest/gtest.h>

#include <string>
#include <string_view>

struct lua_State;

namespace Vela::Testing {

std::string ReadFileBytes(const char* path);

class LuaPbTest : public ::testing::Test {
protected:
    LuaPbTest();
    ~LuaPbTest() override;

    // Runs a chunk; returns the Lua error, or "" when it ran through.
    std::string Run(std::string_view chunk);
    void SetGlobalBytes(const char* name, std::string_view bytes);
    std::string GlobalBytes(const char* name);

    lua_State* L = nullptr;
};

}  // namespace Vela::Testing
