#include "registry/AppSettings.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/io/FileIO.h"

namespace Vela {
namespace {

struct Key {
    const char* name;
    const char* environment;
    std::string AppSettings::*field;
};

constexpr Key kKeys[] = {
    {"WebUrl", "VELA_WEB_URL", &AppSettings::webUrl},
    {"ChannelName", "VELA_CHANNEL_NAME", &AppSettings::channelName},
    {"FtpPassword", "VELA_FTP_PASSWORD", &AppSettings::ftpPassword},
    {"CrashReportAppId", "VELA_CRASH_REPORT_APP_ID", &AppSettings::crashReportAppId},
};

const Key* FindKey(std::string_view name) {
    for (auto& key : kKeys)
        if (name == key.name) return &key;
    return nullptr;
}

bool AllOf(std::string_view text, size_t length, int (*test)(int)) {
    if (text.size() != length) return false;
    for (unsigned char c : text)
        if (!test(c)) return false;
    return true;
}

int IsUpperOrDigit(int c) { return std::isupper(c) || std::isdigit(c); }
int IsLower(int c) { return std::islower(c); }
int IsHex(int c) { return std::isxdigit(c); }

// The single path segment of an update-server URL ("http://host/SEGMENT/"), or nothing.
std::optional<std::string> UrlChannelSegment(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view proto = url.substr(0, scheme);
    if (proto != "http" && proto != "https") return std::nullopt;
    std::string_view rest = url.substr(scheme + 3);
    size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos) return std::nullopt;
    std::string_view path = rest.substr(slash + 1);
    if (path.size() < 2 || path.back() != '/') return std::nullopt;
    path.remove_suffix(1);
    if (path.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(path);
}

}  // namespace

std::optional<std::string> AppSettings::Validate() const {
    if (!webUrl.empty() && !UrlChannelSegment(webUrl))
        return "WebUrl: expected http(s)://host/CHANNEL/ with one path segment ending in \"/\", got \"" +
               webUrl + "\"";
    if (!channelName.empty() && !AllOf(channelName, 15, IsUpperOrDigit))
        return "ChannelName: expected 15 upper-case letters and digits";
    if (!webUrl.empty() && !channelName.empty() && *UrlChannelSegment(webUrl) != channelName)
        return "ChannelName: differs from the channel code in the path of WebUrl";
    if (!ftpPassword.empty() && !AllOf(ftpPassword, 12, IsLower))
        return "FtpPassword: expected 12 lower-case letters";
    if (!crashReportAppId.empty() && !AllOf(crashReportAppId, 10, IsHex))
        return "CrashReportAppId: expected 10 hexadecimal digits";
    return std::nullopt;
}

std::optional<AppSettings> AppSettings::Load(const std::optional<std::filesystem::path>& file,
                                             const std::map<std::string, std::string>& overrides,
                                             std::string& error) {
    AppSettings settings;
    // Where each value came from, so an error names its source.
    std::map<std::string, std::string> source;

    if (file) {
        auto text = Engine::ReadFile(*file);
        if (!text) {
            error = "settings file " + file->string() + ": cannot be read";
            return std::nullopt;
        }
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            error = "settings file " + file->string() + ": not a JSON object";
            return std::nullopt;
        }
        for (auto& [name, value] : json.items()) {
            const Key* key = FindKey(name);
            if (!key) {
                error = "settings file " + file->string() + ": unknown key \"" + name + "\"";
                return std::nullopt;
            }
            if (!value.is_string()) {
                error = "settings file " + file->string() + ": key \"" + name + "\" must be a string";
                return std::nullopt;
            }
            settings.*key->field = value.get<std::string>();
            source[name] = "settings file " + file->string();
        }
    }
    for (auto& key : kKeys) {
        if (const char* value = std::getenv(key.environment)) {
            settings.*key.field = value;
            source[key.name] = std::string("environment variable ") + key.environment;
        }
    }
    for (auto& [name, value] : overrides) {
        const Key* key = FindKey(name);
        if (!key) {
            error = "unknown setting \"" + name + "\"";
            return std::nullopt;
        }
        settings.*key->field = value;
        source[name] = "command line";
    }
    bool channelFromUrl = false;
    if (settings.channelName.empty() && !settings.webUrl.empty()) {
        if (auto segment = UrlChannelSegment(settings.webUrl)) {
            settings.channelName = *segment;
            channelFromUrl = true;
        }
    }
    if (auto problem = settings.Validate()) {
        if (channelFromUrl && problem->starts_with("ChannelName:"))
            problem = "WebUrl: the channel code in its path must be 15 upper-case letters and digits";
        std::string name = problem->substr(0, problem->find(':'));
        auto where = source.count(name) ? source[name] : source["WebUrl"];
        error = where + ": " + *problem;
        return std::nullopt;
    }
    return settings;
}

}  // namespace Vela
