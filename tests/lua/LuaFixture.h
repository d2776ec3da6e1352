#pragma once
// A fresh engine with a Lua manager on the manager host, its scripts read from a temporary source
// folder, and the log captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "TempFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "lua/LuaManager.h"

struct lua_State;

namespace Vela::Testing {

class LuaTest : public ::testing::Test {
public:
    LuaTest();
    ~LuaTest() override;

    // Writes a script into the source folder ("Client.lua", "Common/Util.lua").
    void WriteScript(std::string_view name, std::string_view text);
    // Writes "Client.lua" (with an empty Start unless it defines one) and starts the state.
    void Start(std::string_view client = "");
    // Runs a chunk in the state; false (the error in `lastError`) when it fails.
    bool Run(std::string_view chunk);
    // The value of a global expression as text (tostring), or "error: ...".
    std::string Eval(std::string_view expression);
    lua_State* L() const;

    TempFolder folder;
    Engine::LogCapture log;
    std::unique_ptr<Engine::Engine> engine;
    Engine::Ref<Engine::SceneObject> host;
    Engine::Ref<Qorvn::LuaManager> lua;
    std::string lastError;
};

}  // namespace Vela::Testing
