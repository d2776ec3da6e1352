/*
 * Turns a JSON text into a SimulatedSdkAnswers, strictly. Load reads the file and puts its path
 * before any error; Parse checks size and syntax, then reads key by key through an ObjectReader,
 * with ReadSection for the nested objects. Every reading step returns nothing when the key is
 * absent or good, and a message when it is bad; the first message stops the later steps and
 * becomes the failure. The search for unknown keys has to come last, since the known ones are
 * collected while reading.
 */
#include "sdk/SimulatedSdkAnswers.h"

#include <limits>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::Sdk {
namespace {

using nlohmann::json;
using Engine::Failure;

// Reads the members of one JSON object, refusing unknown ones, so a typo is not silently ignored.
class ObjectReader {
public:
    // Keeps a reference, so the JSON object must outlive the reader. The path is empty for the top
    // level.
    ObjectReader(const json& object, std::string path) : m_object(object), m_path(std::move(path)) {}

    // Notes the key even when it is absent, so that Unknown accepts it. Null means absent; a JSON
    // null is present and fails the type check of the caller.
    const json* Take(const char* key) {
        m_known.push_back(key);
        auto found = m_object.find(key);
        return found == m_object.end() ? nullptr : &*found;
    }
    // Gives "login.token" inside a section and plain "delayFrames" at the top.
    std::string Where(const char* key) const { return m_path.empty() ? key : m_path + "." + key; }

    // Leaves `value` at its default unless a real boolean is found; the same holds for the two
    // readers below.
    std::optional<std::string> Bool(const char* key, bool& value) {
        const json* found = Take(key);
        if (!found) return std::nullopt;
        if (!found->is_boolean()) return Where(key) + ": expected true or false";
        value = found->get<bool>();
        return std::nullopt;
    }
    // The limit counts UTF-8 bytes, not characters: 1024 pass, 1025 are refused.
    std::optional<std::string> Text(const char* key, std::string& value) {
        const json* found = Take(key);
        if (!found) return std::nullopt;
        if (!found->is_string()) return Where(key) + ": expected a string";
        const auto& text = found->get_ref<const std::string&>();
        if (text.size() > SimulatedSdkAnswers::kMaxTextBytes)
            return Where(key) + ": longer than " + std::to_string(SimulatedSdkAnswers::kMaxTextBytes) + " bytes";
        value = text;
        return std::nullopt;
    }
    // `min` and `max` must fit an int, because of the last cast, and `max` must not be negative,
    // because it is compared as unsigned. A number such as 3.0 is a float to the parser and is
    // refused.
    std::optional<std::string> Integer(const char* key, int& value, long long min, long long max) {
        const json* found = Take(key);
        if (!found) return std::nullopt;
        const std::string expected = Where(key) + ": expected a whole number from " + std::to_string(min) + " to " +
                                     std::to_string(max);
        if (!found->is_number_integer()) return expected;
        // Must precede the signed reads: 18446744073709551615 read as long long would become -1
        // and pass the range of "channelType".
        if (found->is_number_unsigned() && found->get<unsigned long long>() > static_cast<unsigned long long>(max))
            return expected;
        if (found->get<long long>() < min || found->get<long long>() > max) return expected;
        value = static_cast<int>(found->get<long long>());
        return std::nullopt;
    }
    // The first member no Take asked for.
    std::optional<std::string> Unknown() const {
        for (auto& [key, value] : m_object.items()) {
            bool known = false;
            for (const char* name : m_known) known = known || key == name;
            if (!known) return (m_path.empty() ? "" : m_path + ": ") + "unknown key " + Engine::QuotedForLog(key);
        }
        return std::nullopt;
    }

private:
    const json& m_object;
    std::string m_path;
    std::vector<const char*> m_known;
};

// A section such as "login": an object with "succeeds" and, for the user sections, the user.
std::optional<std::string> ReadSection(ObjectReader& parent, const char* key, bool& succeeds,
                                       SimulatedSdkAnswers::User* user, std::string* gameId = nullptr,
                                       std::string* partnerId = nullptr) {
    const json* found = parent.Take(key);
    if (!found) return std::nullopt;
    if (!found->is_object()) return parent.Where(key) + ": expected an object";
    // The key alone serves as path because the parent is always the top level here.
    ObjectReader section(*found, key);
    std::optional<std::string> problem = section.Bool("succeeds", succeeds);
    // Sections without a user or ids pass null, so their keys are never taken and a "token" inside
    // "pay" is refused as unknown.
    if (!problem && user) problem = section.Text("userId", user->userId);
    if (!problem && user) problem = section.Text("token", user->token);
    if (!problem && user) problem = section.Text("account", user->account);
    if (!problem && gameId) problem = section.Text("gameId", *gameId);
    if (!problem && partnerId) problem = section.Text("partnerId", *partnerId);
    if (!problem) problem = section.Unknown();
    return problem;
}

}  // namespace

Engine::Result<SimulatedSdkAnswers> SimulatedSdkAnswers::Parse(std::string_view text) {
    if (text.size() > kMaxFileBytes) return Failure{"larger than " + std::to_string(kMaxFileBytes) + " bytes"};
    // With exceptions off, a syntax error yields a discarded value instead of a throw.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Failure{"not a JSON object"};

    // Starts from the defaults, so {"login":{"succeeds":false}} changes the login result and
    // nothing else.
    SimulatedSdkAnswers answers;
    ObjectReader top(document, "");
    std::optional<std::string> problem = top.Integer("delayFrames", answers.delayFrames, 1, kMaxDelayFrames);
    if (!problem) problem = top.Integer("channelType", answers.channelType, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
    if (!problem) problem = ReadSection(top, "init", answers.initSucceeds, nullptr, &answers.gameId, &answers.partnerId);
    if (!problem) problem = ReadSection(top, "login", answers.loginSucceeds, &answers.login);
    if (!problem) problem = ReadSection(top, "switchAccount", answers.switchSucceeds, &answers.switchTo);
    if (!problem) problem = ReadSection(top, "logout", answers.logoutSucceeds, nullptr);
    if (!problem) problem = ReadSection(top, "pay", answers.paySucceeds, nullptr);
    if (!problem) {
        std::string flag;
        // Tells an absent flag from an empty one: "" still sets the optional, and an answer with
        // an empty flag is then sent after login.
        const bool given = document.contains("serviceFlag");
        problem = top.Text("serviceFlag", flag);
        if (!problem && given) answers.serviceFlag = flag;
    }
    if (!problem) problem = top.Bool("quit", answers.quit);
    if (!problem) problem = top.Unknown();
    if (problem) return Failure{*problem};
    return answers;
}

Engine::Result<SimulatedSdkAnswers> SimulatedSdkAnswers::Load(const std::filesystem::path& file) {
    const std::string where = "simulated SDK answers " + Engine::PathForLog(file) + ": ";
    auto text = Engine::ReadFile(file, kMaxFileBytes);
    if (!text) return Failure{where + text.Error()};
    auto answers = Parse(*text);
    if (!answers) return Failure{where + answers.Error()};
    return answers;
}

}  // namespace Vela::Sdk
