#include "lua/GameManager.h"

#include "engine/core/Log.h"

namespace Qorvn {

void GameManager::OnResourceInited() {
    Vela::Engine::Log::Info("GameManager OnResourceInited");
    if (InitGameAndStartCheckRes) InitGameAndStartCheckRes();
    Initialize = true;
}

}  // namespace Qorvn
