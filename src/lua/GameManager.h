#pragma once
// The game-services manager: starts the game once resources are ready and returns the client to
// the update scene on logout. Registered at boot under "GameManager".

#include "registry/Base.h"

namespace Qorvn {

class GameManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "GameManager";
};

}  // namespace Qorvn
