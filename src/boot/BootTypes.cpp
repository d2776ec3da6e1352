#include "boot/BootTypes.h"

#include "assets/AtlasHelper.h"
#include "boot/Client.h"
#include "registry/Delay.h"
#include "boot/TotalManager.h"
#include "engine/platform/LogViewer.h"
#include "engine/render/Camera.h"

namespace Vela {

void RegisterBootTypes() {
    Engine::TypeOf<Engine::Camera>();
    Engine::TypeOf<Engine::LogViewer>();
    Engine::TypeOf<Assets::Code::Scripts::Client>();
    Engine::TypeOf<TotalManager>();
    Engine::TypeOf<Delay>();
    Engine::TypeOf<Tool::AtlasHelper>();
}

}  // namespace Vela
