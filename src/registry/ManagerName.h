#pragma once
// The names under which managers are registered in the manager registry.

#include <string_view>

namespace Vela {

struct ManagerName {
    static constexpr std::string_view Lua = "LuaManager";
    static constexpr std::string_view Game = "GameManager";
    static constexpr std::string_view Timer = "TimeManager";
    static constexpr std::string_view Sound = "SoundManager";
    static constexpr std::string_view Panel = "PanelManager";
    static constexpr std::string_view Network = "ClientSocket";
    static constexpr std::string_view Resource = "ResourceManager";
    static constexpr std::string_view Thread = "ThreadManager";
    static constexpr std::string_view SDK = "SDKManager";
};

}  // namespace Vela
