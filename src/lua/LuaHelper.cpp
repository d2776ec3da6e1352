/*
 * Static entry points that look up a manager by name in AppFacade on each call, so nothing is
 * cached here and a manager registered later is found by the next call. The two callback helpers
 * run a callback at most once, synchronously, and then reset their own copy of it.
 */
#include "lua/LuaHelper.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/TypeRegistry.h"
#include "lua/LuaManager.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Qorvn {

using namespace Vela;
using Engine::Component;
using Engine::Ref;

namespace {
Ref<Component> Manager(std::string_view name) { return AppFacade::Instance().GetManager<Component>(name); }
}  // namespace

Ref<Component> LuaHelper::GetResManager() { return Manager(ManagerName::Resource); }
Ref<Component> LuaHelper::GetSoundManager() { return Manager(ManagerName::Sound); }
Ref<Component> LuaHelper::GetGameManager() { return Manager(ManagerName::Game); }
Ref<Component> LuaHelper::GetSDKManager() { return Manager(ManagerName::SDK); }

const Engine::TypeInfo* LuaHelper::GetType(std::string_view classname) {
    return Engine::TypeRegistry::Instance().Find(classname);
}

void LuaHelper::OnCallLuaFunc(const Engine::Bytes& data, Engine::Callback<void(Engine::Bytes)> func) {
    if (func) {
        func(data);
        func.Reset();
    }
    // Written after the call and also when func is empty; OnJsonCallFunc logs before its call
    // instead.
    Engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, Engine::Callback<void(std::string)> func) {
    // The data comes from outside (an SDK answer, a server): control characters are escaped.
    Engine::Log::Warning("OnJsonCallback data:>>" + Engine::EscapeForLog(data, 64 * 1024) + " lenght:>>" +
                         std::to_string(data.size()));
    if (func) {
        func(data);
        func.Reset();
    }
}

void LuaHelper::BPCallFunction(std::string_view module, std::string_view funName, Ref<Engine::Object> callback,
                               Ref<Engine::Object> data) {
    // With no LuaManager registered the call ends silently. The callback is handed on, but
    // LuaManager::BPCallFunction leaves that parameter unnamed and passes only data to the script.
    if (auto lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua))
        lua->BPCallFunction(module, funName, callback, data);
}

}  // namespace Qorvn
