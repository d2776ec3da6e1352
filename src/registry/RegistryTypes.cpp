/*
 * Makes the registry layer's components and the application constants known to the type registry
 * that is passed in. Components are added with their base type and, for `Delay`, with the members
 * that can be reached by name. Constants are added as static entries: plain variables by address,
 * values with their own access functions through a getter and setter, and fixed or computed values
 * through a getter alone. The quoted strings are the lookup names, so renaming a C++ member
 * changes nothing for callers, while editing a string does.
 */
#include "registry/RegistryTypes.h"

#include "engine/core/TypeRegistry.h"
#include "registry/AppConst.h"
#include "registry/Base.h"
#include "registry/Delay.h"
#include "registry/ThreadManager.h"

namespace Vela {

void RegisterRegistryTypes(Engine::TypeRegistry& registry) {
    // `Base` holds only the manager accessors and their caches, so it is registered as a type that
    // cannot be created by itself.
    registry.Add<Base, Engine::Component>().NotCreatable();

    // The running state is exposed along with the two settings. Writing `been_active` from outside
    // steers the cycle: while it is true, `CustomStart` returns at once.
    registry.Add<Delay, Engine::Component>()
        .Field("delayTime", &Delay::delayTime)
        .Field("autoStopTime", &Delay::autoStopTime)
        .Field("counter", &Delay::counter)
        .Field("been_active", &Delay::been_active)
        .Field("hasInit", &Delay::hasInit)
        .Method("CustomStart", &Delay::CustomStart)
        .Method("DelayFunc", &Delay::DelayFunc)
        .Method("StopFunc", &Delay::StopFunc)
        .Method("StopEffect", &Delay::StopEffect);

    // Added without members, so this registration gives no access by name to queuing jobs or
    // registering handlers.
    registry.Add<ThreadManager, Engine::Component>();

    // Secrets (the FTP password, the keys) stay out of the scripts' reach.
    auto text = [](std::string_view value) { return [value] { return std::string(value); }; };
    // `PrintMsg` and `SocketPort` are read with `load()`, and `UserId` and `SocketAddress` go
    // through `Get` and `Set`, so they need lambdas instead of a member address. Entries with a
    // getter alone have no setter here. The `text` helper keeps only a view and builds a new
    // string on each read, so the viewed characters must outlive the registration. `WebUrl` and
    // `webUrl` are separate entries that differ only in case.
    registry.AddStatic<AppConst>()
        .StaticField("Release", &AppConst::Release)
        .StaticField("DebugMode", &AppConst::DebugMode)
        .StaticProperty(
            "PrintMsg", [] { return AppConst::PrintMsg.load(); }, [](bool print) { AppConst::PrintMsg = print; })
        .StaticField("UseLuaScene", &AppConst::UseLuaScene)
        .StaticField("AppVer", &AppConst::AppVer)
        .StaticField("ResVer", &AppConst::ResVer)
        .StaticField("IsShow3DRotation", &AppConst::IsShow3DRotation)
        .StaticField("LuaBundleMode", &AppConst::LuaBundleMode)
        .StaticProperty(
            "UserId", [] { return AppConst::UserId.Get(); }, [](std::string id) { AppConst::UserId.Set(std::move(id)); })
        .StaticProperty(
            "SocketPort", [] { return AppConst::SocketPort.load(); }, [](int port) { AppConst::SocketPort = port; })
        .StaticProperty(
            "SocketAddress", [] { return AppConst::SocketAddress.Get(); },
            [](std::string address) { AppConst::SocketAddress.Set(std::move(address)); })
        .StaticProperty("ABMode", [] { return AppConst::ABMode; })
        .StaticProperty("UpdateMode", [] { return AppConst::UpdateMode; })
        .StaticProperty("LuaByteMode", [] { return AppConst::LuaByteMode; })
        .StaticProperty("TimerInterval", [] { return AppConst::TimerInterval; })
        .StaticProperty("GameFrameRate", [] { return AppConst::GameFrameRate; })
        .StaticProperty("NoSDK", [] { return AppConst::NoSDK; })
        .StaticProperty("AppName", text(AppConst::AppName))
        .StaticProperty("AppPrefix", text(AppConst::AppPrefix))
        .StaticProperty("ExtName", text(AppConst::ExtName))
        .StaticProperty("Channel_type_None", text(AppConst::Channel_type_None))
        .StaticProperty("Channel_type_Outer", text(AppConst::Channel_type_Outer))
        .StaticProperty("Channel_type_Oversea", text(AppConst::Channel_type_Oversea))
        .StaticProperty("Channel_type_9187", text(AppConst::Channel_type_9187))
        .StaticProperty("Channel_type_CP", text(AppConst::Channel_type_CP))
        .StaticProperty("webDir", text(AppConst::webDir))
        .StaticProperty("WebUrl", [] { return AppConst::WebUrl(); })
        .StaticProperty("ChannelName", [] { return AppConst::ChannelName(); })
        .StaticProperty("webUrl", [] { return AppConst::webUrl(); });
}

}  // namespace Vela
