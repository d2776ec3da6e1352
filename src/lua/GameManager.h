#pragma once
// The game-services manager: starts the game once resources are ready and returns the client to
// the update scene on logout. Registered at boot under "GameManager".

#include <functional>

#include "registry/Base.h"

namespace Qorvn {

class GameManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "GameManager";

    // The resource check's last step: the game's root UI is loaded, then the manager counts as
    // initialised. The resource manager's bundle mode and the scripts' start join it with their
    // own modules.
    void OnResourceInited();

    // Loads the root UI; the launch manager (a module above this one) sets it at boot.
    static inline std::function<void()> InitGameAndStartCheckRes;

    bool Initialize = false;
};

}  // namespace Qorvn
