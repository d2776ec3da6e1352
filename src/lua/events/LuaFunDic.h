#pragma once
// The extra handlers of a UI listener: script functions per event name, called after the event's
// primary handler in the order they were added. The same function may be added twice; removing
// takes out the first equal entry. The map is made on the first add, as most listeners have none.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ScriptFunction.h"

namespace UIEventModule {

class LuaFunDic {
public:
    using FunctionList = std::vector<Vela::Engine::ScriptFunction>;

    // An empty function (nil) adds nothing.
    void Add(std::string_view eventName, Vela::Engine::ScriptFunction luaFunction);
    // False when no entry under that name equals the function.
    bool Remove(std::string_view eventName, const Vela::Engine::ScriptFunction& luaFunction);
    // The handlers under a name, copied: a handler may add or remove handlers while the event runs.
    FunctionList Of(std::string_view eventName) const;
    size_t Count(std::string_view eventName) const;
    // Lets go of every function and of the map.
    void Clear() { m_map.reset(); }

private:
    std::unique_ptr<std::map<std::string, FunctionList, std::less<>>> m_map;
};

}  // namespace UIEventModule
