#pragma once
// Music, sound effects and voice. Registered at boot under "SoundManager".

#include "registry/Base.h"

namespace Vela {

class SoundManager : public Base {
public:
    static constexpr std::string_view kTypeName = "SoundManager";
};

}  // namespace Vela
