/*
 * Sets up a clean engine and Lua manager for each test, runs chunks in the state and puts
 * process-wide settings back afterwards. The constructor clears the shared singletons and leaves
 * the manager without a state, so a test must call Start or InitStart before its scripts can run.
 * Run and Eval then work on the raw state and leave its stack as they found it.
 */
#include "LuaFixture.h"

#include <fstream>

#include <lua.hpp>

#include "engine/core/Application.h"
#include "lua/LuaLoader.h"
#include "lua/binding/LuaState.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {

LuaTest::LuaTest() {
    Engine::Application::Reset();
    Engine::Screen::Reset();
    AppFacade::Instance().Clear();
    engine = std::make_unique<Engine::Engine>();
    AppConst::LuaBundleMode = false;
    Qorvn::LuaLoader::SetSourceFolder(folder.Path());
    host = Engine::SceneObject::Create("GameManager");
    lua = AppFacade::Instance().AddManager<Qorvn::LuaManager>(ManagerName::Lua);
}

LuaTest::~LuaTest() {
    // Ends the engine here instead of with the members, so that it is gone before the facade is
    // cleared and the settings change back.
    engine.reset();
    AppFacade::Instance().Clear();
    AppConst::LuaBundleMode = true;
    Qorvn::LuaLoader::SetSourceFolder({});
}

void LuaTest::WriteScript(std::string_view name, std::string_view text) {
    const auto path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void LuaTest::Start(std::string_view client) {
    std::string text(client);
    // A plain text search: a script such as "Module = {}" gets an empty Start added, while one
    // that contains the words keeps its own.
    if (text.find("function Start") == std::string::npos) text += "\nfunction Start() end\n";
    WriteScript("Client.lua", text);
    lua->InitStart();
    ASSERT_TRUE(lua->IsLuaRun());
}

lua_State* LuaTest::L() const { return lua->State() ? lua->State()->Raw() : nullptr; }

bool LuaTest::Run(std::string_view chunk) {
    lua_State* state = L();
    if (!state) {
        lastError = "no state";
        return false;
    }
    // A chunk that fails to load is not run. Either failure leaves one message on the stack, which
    // is popped below.
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(state, 0, 0, 0) != 0) {
        lastError = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(no message)";
        lua_pop(state, 1);
        return false;
    }
    return true;
}

std::string LuaTest::Eval(std::string_view expression) {
    lua_State* state = L();
    const std::string chunk = "return tostring(" + std::string(expression) + ")";
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        std::string error = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
        lua_pop(state, 1);
        return error;
    }
    std::string value = lua_tostring(state, -1);
    lua_pop(state, 1);
    return value;
}

}  // namespace Vela::Testing
