#pragma once
// An answer of the phone's store SDK: a JSON object whose members are all strings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Vela {

struct SDKData {
    std::string code;  // a decimal callback code (SDKManager::CODE_*)
    std::string userid;
    std::string token;
    std::string account;
    std::string serviceFlag;
    std::string game_id;
    std::string partner_id;
    std::string channel_id;  // read, not used: the channel type comes from getChannelType

    // Answers are a few hundred bytes; a larger text is not one.
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

    // The answer's members; missing ones, and null ones, are empty; other members are ignored.
    // Nothing (the reason in `error`) for text that is not a JSON object, larger than
    // kMaxAnswerBytes, or with one of these members holding something other than a string.
    static std::optional<SDKData> Decode(std::string_view json, std::string& error);

    // `json` with the values of every top-level "token" member replaced by "***", so a log line
    // never carries a login token; the rest of the text is left as it is.
    static std::string WithoutToken(std::string_view json);
};

}  // namespace Vela
