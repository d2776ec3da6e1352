/*
 * Fills the type registry for the whole client by passing one registry through each module's
 * registration function, the boot layer's own two components last. A type is entered together with
 * its base type, and the members of Client that the registry should know are listed beside it.
 * Nothing here freezes the registry or starts an engine; that stays with the caller.
 */
#include "boot/BootTypes.h"

#include "assets/AssetsTypes.h"
#include "audio/AudioTypes.h"
#include "boot/Client.h"
#include "boot/TotalManager.h"
#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "lua/LuaTypes.h"
#include "net/NetHelperTypes.h"
#include "net/NetTypes.h"
#include "registry/RegistryTypes.h"
#include "scene/SceneTypes.h"
#include "sdk/SdkTypes.h"
#include "ui/UiTypes.h"
#include "update/UpdateTypes.h"
#include "util/UtilTypes.h"

namespace Vela {

void RegisterBootTypes(Engine::TypeRegistry& registry) {
    registry.Add<Assets::Code::Scripts::Client, Engine::Component>()
        .Field("m_bSetUiCamera", &Assets::Code::Scripts::Client::m_bSetUiCamera)
        .Field("m_bSetWorldCamera", &Assets::Code::Scripts::Client::m_bSetWorldCamera)
        .Method("ReSetOrientation", &Assets::Code::Scripts::Client::ReSetOrientation)
        .Method("SetCameras", &Assets::Code::Scripts::Client::SetCameras);
    // TotalManager overrides OnUpdate, while Client overrides just OnCreate and OnStart, hence
    // Updates() on this entry alone.
    registry.Add<TotalManager, Engine::Component>().Updates();
}

void RegisterClientTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    RegisterNetHelperTypes(registry);
    Tool::RegisterUtilTypes(registry);
    RegisterUiTypes(registry);
    Core::Net::RegisterNetTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
    RegisterAudioTypes(registry);
    RegisterSdkTypes(registry);
    RegisterSceneTypes(registry);
    RegisterBootTypes(registry);
}

}  // namespace Vela
