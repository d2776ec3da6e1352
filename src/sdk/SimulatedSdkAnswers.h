#pragma once
// What the desktop's simulated store SDK answers, read from a JSON file (docs/sdk.md); every key
// is optional, and without a file the defaults below make a working SDK: initialisation, login,
// switching account, logout and payment all succeed.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Vela::Sdk {

struct SimulatedSdkAnswers {
    struct User {
        std::string userId;
        std::string token;
        std::string account;  // empty: the client falls back to the user id
    };

    int delayFrames = 3;  // frames between a call and its answer, 1..600
    bool initSucceeds = true;
    std::string gameId = "1001";
    std::string partnerId = "1";
    int channelType = 1;  // what getChannelType returns
    bool loginSucceeds = true;
    User login{"100001", "simulated-login-token", "player1"};
    bool switchSucceeds = true;
    User switchTo{"100002", "simulated-switch-token", "player2"};
    bool logoutSucceeds = true;
    bool paySucceeds = true;
    // Sent as its own answer after every successful login; nothing when unset.
    std::optional<std::string> serviceFlag;
    bool quit = true;  // what quit returns

    static constexpr int kMaxDelayFrames = 600;
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr std::size_t kMaxTextBytes = 1024;

    // The answers a file describes; a failure names the key and what is wrong with it.
    static Engine::Result<SimulatedSdkAnswers> Parse(std::string_view json);
    static Engine::Result<SimulatedSdkAnswers> Load(const std::filesystem::path& file);
};

}  // namespace Vela::Sdk
