/*
 * Decodes the store SDK's answers and masks login tokens for logging. `Decode` parses the whole
 * text and copies the known members through the `kMembers` table, stopping at the first one of a
 * wrong type. `WithoutToken` scans the raw text instead, with `StringEnd`, `SkipSpace` and
 * `NamesToken`, so it also works on text that is not valid JSON and keeps the original spacing.
 */
#include "sdk/SDKData.h"

#include <nlohmann/json.hpp>

namespace Vela {
namespace {

struct Member {
    const char* name;
    std::string SDKData::*field;
};

// Ties each JSON key to the field that receives it; a new string member needs a line here to be
// decoded.
constexpr Member kMembers[] = {
    {"code", &SDKData::code},
    {"userid", &SDKData::userid},
    {"token", &SDKData::token},
    {"account", &SDKData::account},
    {"serviceFlag", &SDKData::serviceFlag},
    {"game_id", &SDKData::game_id},
    {"partner_id", &SDKData::partner_id},
    {"channel_id", &SDKData::channel_id},
};

// The end of the JSON string that starts at `open` (the index past its closing quote), or npos.
std::size_t StringEnd(std::string_view json, std::size_t open) {
    for (std::size_t i = open + 1; i < json.size(); ++i) {
        // An escaped character is skipped, so an inner quote does not end the string: for "a\"b"
        // with its opening quote at 0 the result is 6.
        if (json[i] == '\\') ++i;
        else if (json[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

std::size_t SkipSpace(std::string_view json, std::size_t at) {
    while (at < json.size() && (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' || json[at] == '\r')) ++at;
    return at;
}

// A key written with escapes ("\u0074oken") still names the member.
bool NamesToken(std::string_view quotedKey) {
    if (quotedKey == "\"token\"") return true;
    if (quotedKey.find('\\') == std::string_view::npos) return false;
    auto key = nlohmann::json::parse(quotedKey, nullptr, false);
    return key.is_string() && key.get_ref<const std::string&>() == "token";
}

}  // namespace

std::optional<SDKData> SDKData::Decode(std::string_view json, std::string& error) {
    if (json.size() > kMaxAnswerBytes) {
        error = "larger than " + std::to_string(kMaxAnswerBytes) + " bytes";
        return std::nullopt;
    }
    // With exceptions off, a syntax error gives a discarded value.
    auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    SDKData data;
    for (const Member& member : kMembers) {
        auto found = object.find(member.name);
        if (found == object.end() || found->is_null()) continue;
        if (!found->is_string()) {
            error = std::string("member \"") + member.name + "\" is not a string";
            return std::nullopt;
        }
        data.*member.field = found->get<std::string>();
    }
    return data;
}

std::string SDKData::WithoutToken(std::string_view json) {
    std::string shown;
    // Depth 1 is inside the outermost object; brackets within strings do not count, since strings
    // are jumped over whole.
    int depth = 0;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        if (c != '"') continue;
        const std::size_t keyEnd = StringEnd(json, i);
        if (keyEnd == std::string_view::npos) break;
        const std::size_t colon = SkipSpace(json, keyEnd);
        // A colon after the closing quote tells a key from a value.
        const bool isKey = colon < json.size() && json[colon] == ':';
        if (depth == 1 && isKey && NamesToken(json.substr(i, keyEnd - i))) {
            const std::size_t value = SkipSpace(json, colon + 1);
            if (value < json.size() && json[value] == '"') {
                const std::size_t valueEnd = StringEnd(json, value);
                if (valueEnd == std::string_view::npos) {
                    // A value cut short is still hidden.
                    shown.append(json.substr(copied, value + 1 - copied)).append("***");
                    return shown;
                }
                if (valueEnd - value > 2) {  // an empty token stays visibly empty
                    // For {"token":"abc"} the value spans 9 to 14, so the text up to and including
                    // index 9 is copied, then ***", and copying resumes at 14.
                    shown.append(json.substr(copied, value + 1 - copied)).append("***\"");
                    copied = valueEnd;
                }
                // The loop's increment then lands just past the closing quote.
                i = valueEnd - 1;
                continue;
            }
        }
        i = keyEnd - 1;
    }
    shown.append(json.substr(copied));
    return shown;
}

}  // namespace Vela
