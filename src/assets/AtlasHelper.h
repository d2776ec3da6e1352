#pragma once
// Owner of the dynamic icon atlases. Created at boot on "AtlasHelperRoot", which survives scene
// loads; packing icons into atlases comes with the icon-atlas issue.

#include "engine/core/Component.h"

namespace Vela::Tool {

class AtlasHelper : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "AtlasHelper";
};

}  // namespace Vela::Tool
