/*
 * Keeps lists of script functions by event name, in a map that exists only once something was
 * added. Each lookup therefore checks for the map first and treats a missing map like a missing
 * name.
 */
#include "lua/events/LuaFunDic.h"

#include <algorithm>

namespace UIEventModule {

using Vela::Engine::ScriptFunction;

void LuaFunDic::Add(std::string_view eventName, ScriptFunction luaFunction) {
    if (!luaFunction) return;  // nil adds nothing
    if (!m_map) m_map = std::make_unique<std::map<std::string, FunctionList, std::less<>>>();
    // The transparent comparator lets the view be looked up directly; a string is built only for a
    // new name.
    auto found = m_map->find(eventName);
    if (found == m_map->end()) found = m_map->emplace(std::string(eventName), FunctionList{}).first;
    found->second.push_back(std::move(luaFunction));
}

bool LuaFunDic::Remove(std::string_view eventName, const ScriptFunction& luaFunction) {
    if (!m_map) return false;
    auto found = m_map->find(eventName);
    if (found == m_map->end()) return false;
    FunctionList& list = found->second;
    auto entry = std::find(list.begin(), list.end(), luaFunction);
    if (entry == list.end()) return false;
    // The others keep their order, and a list that becomes empty stays under its name, where Count
    // gives 0.
    list.erase(entry);
    return true;
}

LuaFunDic::FunctionList LuaFunDic::Of(std::string_view eventName) const {
    if (!m_map) return {};
    auto found = m_map->find(eventName);
    return found == m_map->end() ? FunctionList{} : found->second;
}

size_t LuaFunDic::Count(std::string_view eventName) const {
    if (!m_map) return 0;
    auto found = m_map->find(eventName);
    return found == m_map->end() ? 0 : found->second.size();
}

}  // namespace UIEventModule
