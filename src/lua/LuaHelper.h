#pragma once
// The scripts' door to the managers and a few calls back into scripts (a static class).

#include <string>
#include <string_view>

#include "engine/core/Callback.h"
#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"

namespace Vela::Engine {
class Component;
}

namespace Qorvn {

class LuaHelper {
public:
    static constexpr std::string_view kTypeName = "LuaHelper";

    // The managers registered under "ResourceManager", "SoundManager", "GameManager", "SDKManager".
    static Vela::Engine::Ref<Vela::Engine::Component> GetResManager();
    static Vela::Engine::Ref<Vela::Engine::Component> GetSoundManager();
    static Vela::Engine::Ref<Vela::Engine::Component> GetGameManager();
    static Vela::Engine::Ref<Vela::Engine::Component> GetSDKManager();
    // The framework type of that name, or none.
    static const Vela::Engine::TypeInfo* GetType(std::string_view classname);
    // func(data), then the reference is released; then the warning "OnCallLuaFunc length:>>" + the
    // byte length of data.
    static void OnCallLuaFunc(const Vela::Engine::Bytes& data, Vela::Engine::Callback<void(Vela::Engine::Bytes)> func);
    // The warning "OnJsonCallback data:>>" + data + " lenght:>>" + its length, then func(data).
    static void OnJsonCallFunc(const std::string& data, Vela::Engine::Callback<void(std::string)> func);
    static void BPCallFunction(std::string_view module, std::string_view funName,
                               Vela::Engine::Ref<Vela::Engine::Object> callback, Vela::Engine::Ref<Vela::Engine::Object> data);
};

}  // namespace Qorvn
