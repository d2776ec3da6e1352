#pragma once
// One Lua state of the framework: LuaJIT with its standard libraries, the native modules the
// scripts require ("pb", "lpeg", "bit", "socket.core", "cjson", "cjson.safe"), the binding of the
// registered types and a `require` that reads scripts through the current `LuaLoader`.
//
// Every call into the state is on the main thread. Disposing it while a call into it is still
// running (a script that closes the manager) waits until that call has returned.

#include <memory>

struct lua_State;

namespace Vela::Engine {
class Component;
}

namespace Qorvn {
namespace Binding {
struct LuaContext;
}

class LuaState {
public:
    // Creates the state and opens the standard libraries.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* Raw() const;
    Binding::LuaContext& Context() const { return *m_context; }

    // Opens the native modules in their order and stores the cjson modules among the loaded ones.
    void OpenLibraries();
    // Binds the registered types; script coroutines run as tasks of `taskHost`.
    void Bind(Vela::Engine::Component* taskHost);
    // Installs the script searcher that reads through the current loader.
    void Start();

    // Runs a script file through the loader; false (logged) when it is missing or fails. Pushes
    // its results when `results` is set, leaving their count there.
    bool DoFile(const char* fileName, int* results = nullptr);

    // Ends the state now, or once the running calls into it have returned.
    void Dispose();
    bool Disposed() const;

private:
    std::shared_ptr<Binding::LuaContext> m_context;
};

}  // namespace Qorvn
