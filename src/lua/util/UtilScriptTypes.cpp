/*
 * Binds the static members of `Util` and `TweenToLua` to the names scripts call them by. Each
 * class gets one chain of calls on the registry, in which a `Defaults` call belongs to the
 * `Static` just before it. Members are bound directly where their signature suits, and through
 * small lambdas where a property or an adapted argument list is needed. The Lua code of
 * UtilScripts later wraps some of these names, so they have to be registered before it runs.
 */
#include "lua/util/UtilScriptTypes.h"

#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "lua/util/TweenToLua.h"
#include "lua/util/Util.h"

namespace Qorvn {

using Vela::Engine::FieldValue;

// Call it on the main thread: the first statement touches `Util::mainThreadId()` before any script
// or worker can.
void RegisterLuaUtilTypes(Vela::Engine::TypeRegistry& registry) {
    // The main thread registers, so it is the first user.
    Util::mainThreadId();
    // The marker is wrapped once and serves as the default of both trailing arguments of the two
    // position setters below, so an omitted coordinate arrives there as `kKeep`.
    const FieldValue keep(Util::kKeep);
    // A `StaticProperty` with a single lambda gets a getter and no setter; `KEY` is the one
    // property here that scripts can also assign. Moving a `Defaults` line away from its `Static`
    // would attach the values to another function.
    registry.AddStatic<Util>()
        .StaticProperty("KEY", [] { return Util::KEY(); }, [](std::string key) { Util::KEY() = std::move(key); })
        .StaticProperty("mainThreadId", [] { return Util::mainThreadId(); })
        .Static("CallMethod", [](std::string_view module, std::string_view func) { Util::CallMethod(module, func); })
        .Static("Int", &Util::Int)
        .Static("Long", &Util::Long)
        .Static("Float", &Util::Float)
        .Static("Uid", &Util::Uid)
        .Static("StringContains", &Util::StringContains)
        .Static("GetTime", &Util::GetTime)
        .Static("Child", &Util::Child)
        .Static("Peer", &Util::Peer)
        .Static("Instantiate", &Util::Instantiate)
        .Static("md5", &Util::md5)
        .Static("md5file", &Util::md5file)
        .Static("Encrypt", &Util::Encrypt)
        .Static("Decrypt", &Util::Decrypt)
        .Static("ClearChild", &Util::ClearChild)
        .Static("ClearSecondChild", &Util::ClearSecondChild)
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("UnloadUnusedAssets", &Util::UnloadUnusedAssets)
        .Static("GetFileText", &Util::GetFileText)
        .Static("WriteFile", &Util::WriteFile)
        .Static("FtpDownloadData", &Util::FtpDownloadData)
        .Static("FtpUploadData", &Util::FtpUploadData)
        .Static("MY_DoFile", &Util::MY_DoFile)
        .Static("Log", &Util::Log)
        .Static("LogWarning", &Util::LogWarning)
        .Static("LogError", &Util::LogError)
        .StaticProperty("NetAvailable", [] { return Util::NetAvailable(); })
        .StaticProperty("IsWifi", [] { return Util::IsWifi(); })
        .StaticProperty("IsMainThread", [] { return Util::IsMainThread(); })
        .Static("CheckEnvironment", &Util::CheckEnvironment)
        .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
        .Static("ConvertToLuaBuffer", &Util::ConvertToLuaBuffer)
        .Static("GetAniState", &Util::GetAniState)
        .Static("DumpAniStates", &Util::DumpAniStates)
        .Static("SetGridLayoutGroup", &Util::SetGridLayoutGroup)
        .Static("SetGridLayoutGroupSpacing", &Util::SetGridLayoutGroupSpacing)
        .Static("SetHorizontalLayoutGroup", &Util::SetHorizontalLayoutGroup)
        .Static("SetVerticalLayoutGroup", &Util::SetVerticalLayoutGroup)
        .Static("CopyRectTransformPosAndWH", &Util::CopyRectTransformPosAndWH)
        .Defaults({FieldValue(glm::vec2(0)), FieldValue(glm::vec2(0))})
        .Static("SetTransformLocalPos", &Util::SetTransformLocalPos)
        .Defaults({keep, keep})
        .Static("SetTransformPos", &Util::SetTransformPos)
        .Defaults({keep, keep})
        .Static("NormalTransform", &Util::NormalTransform)
        .Static("GetEffectDelay", &Util::GetEffectDelay)
        // Scripts get the mount objects through the optional list the Lua side fills (UtilScripts).
        .Static("GetMounts",
                [](Util::SceneObjectRef trf) {
                    // The C++ function insists on a list to fill, so it gets a throwaway one and
                    // scripts see just the return value. The Lua wrapper rebuilds the list from
                    // every second entry of that result, so the order of the entries matters to
                    // it.
                    std::vector<Util::SceneObjectRef> ignored;
                    return Util::GetMounts(trf, ignored);
                })
        .Static("GetFootPos", &Util::GetFootPos)
        .Static("GetClickUI", &Util::GetClickUI)
        .Static("IsAreaInsert", &Util::IsAreaInsert)
        .Static("ListenChange", &Util::ListenChange);

    // The default is an empty `ScriptFunction`, so a script may leave out the last argument of
    // `DigitalScroll`.
    registry.AddStatic<TweenToLua>()
        .Static("DigitalScroll", &TweenToLua::DigitalScroll)
        .Defaults({FieldValue(Vela::Engine::ScriptFunction{})});
}

}  // namespace Qorvn
