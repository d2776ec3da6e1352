#pragma once
// The game-services manager: starts the game once resources are ready and returns the client to
// the update scene on logout. Registered at boot under "GameManager".

#include <functional>

#include "registry/Base.h"

namespace Qorvn {

class GameManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "GameManager";

    // The resource check's last step: the resource manager switches to bundle mode, the game's
    // root UI is loaded (from the bundles), then the manager counts as initialised. The scripts'
    // start joins it with the Lua module.
    void OnResourceInited();

    // Loads the root UI; the launch manager (a module above this one) sets it at boot.
    static inline std::function<void()> InitGameAndStartCheckRes;

    bool Initialize = false;
};

}  // namespace Qorvn
