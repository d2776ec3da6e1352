#include "lua/GameManager.h"

#include "assets/ResourceManager.h"
#include "engine/core/Log.h"
#include "lua/LuaManager.h"

namespace Qorvn {

void GameManager::OnResourceInited() {
    Vela::Engine::Log::Info("GameManager OnResourceInited");
    if (auto resources = ResManager())
        resources->Initialize();
    else
        Vela::Engine::Log::Error("OnResourceInited: no ResourceManager registered");
    if (InitGameAndStartCheckRes) InitGameAndStartCheckRes();
    Initialize = true;
    if (auto lua = LuaManager())
        lua->InitStart();
    else
        Vela::Engine::Log::Error("OnResourceInited: no LuaManager registered");
}

}  // namespace Qorvn
