/*
 * Merges deployment settings from a JSON file, the environment and explicit overrides into one
 * struct of strings, then checks the result as a whole. Load drives the work: a key table maps
 * names to fields, each later source overwrites the earlier one, and Validate must accept the
 * outcome before anything is returned. Values stay text throughout, and the getters parse them
 * again on every call, with the same upper limits that Validate uses. Validate's messages begin
 * with the key and a colon, which Load relies on to name the source of a bad value.
 */
#include "registry/AppSettings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <tuple>
#include <nlohmann/json.hpp>

#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"
#include "engine/io/FileIO.h"
#include "registry/AppConst.h"

namespace Vela {
namespace {

// One row ties a JSON key to its environment variable and, through a pointer to member, to its
// field, so Load can fill any setting with the same few lines.
struct Key {
    const char* name;
    const char* environment;
    std::string AppSettings::*field;
    bool numeric = false;  // a number in the file is taken as its text
};

// A new setting needs a row here. Without one, a file or override that names it is refused as
// unknown, and its environment variable is not read.
constexpr Key kKeys[] = {
    {"WebUrl", "VELA_WEB_URL", &AppSettings::webUrl},
    {"ChannelName", "VELA_CHANNEL_NAME", &AppSettings::channelName},
    {"FtpPassword", "VELA_FTP_PASSWORD", &AppSettings::ftpPassword},
    {"CrashReportAppId", "VELA_CRASH_REPORT_APP_ID", &AppSettings::crashReportAppId},
    {"MainQueueBudgetMs", "VELA_MAIN_QUEUE_BUDGET_MS", &AppSettings::mainQueueBudgetMs, true},
    {"LoadBudgetMs", "VELA_LOAD_BUDGET_MS", &AppSettings::loadBudgetMs, true},
    {"WorkerThreads", "VELA_WORKER_THREADS", &AppSettings::workerThreads, true},
    {"BundleScrambleKey", "VELA_BUNDLE_SCRAMBLE_KEY", &AppSettings::bundleScrambleKey},
    {"MainCodeModule", "VELA_MAIN_CODE_MODULE", &AppSettings::mainCodeModule},
    {"FirstPassCodeModule", "VELA_FIRST_PASS_CODE_MODULE", &AppSettings::firstPassCodeModule},
    {"FtpUser", "VELA_FTP_USER", &AppSettings::ftpUser},
    {"FtpTimeoutSeconds", "VELA_FTP_TIMEOUT_SECONDS", &AppSettings::ftpTimeoutSeconds, true},
    {"FtpMaxDownloadMiB", "VELA_FTP_MAX_DOWNLOAD_MIB", &AppSettings::ftpMaxDownloadMiB, true},
    {"UtilKey", "VELA_UTIL_KEY", &AppSettings::utilKey},
    {"SimulatedSdkFile", "VELA_SIMULATED_SDK_FILE", &AppSettings::simulatedSdkFile},
    // Game services over HTTP.
    {"IpEchoUrl", "VELA_IP_ECHO_URL", &AppSettings::ipEchoUrl},
    {"ServiceMaxBodyBytes", "VELA_SERVICE_MAX_BODY_BYTES", &AppSettings::serviceMaxBodyBytes, true},
    {"ServicePostTimeoutSeconds", "VELA_SERVICE_POST_TIMEOUT_SECONDS",
     &AppSettings::servicePostTimeoutSeconds, true},
    {"PinnedPublicKey", "VELA_PINNED_PUBLIC_KEY", &AppSettings::pinnedPublicKey},
    // The game-server connection.
    {"SocketXorTable", "VELA_SOCKET_XOR_TABLE", &AppSettings::socketXorTable},
    {"NetMaxFrameBytes", "VELA_NET_MAX_FRAME_BYTES", &AppSettings::netMaxFrameBytes, true},
    {"NetReceiveQueueBytes", "VELA_NET_RECEIVE_QUEUE_BYTES", &AppSettings::netReceiveQueueBytes, true},
    {"NetSendQueueBytes", "VELA_NET_SEND_QUEUE_BYTES", &AppSettings::netSendQueueBytes, true},
};

// Validate and the getters share these limits, so a value that passed the check also parses later.
// The error messages spell the same numbers out as text and have to be changed along with them.
constexpr double kMaxBudgetMs = 1000;
constexpr double kMaxFtpTimeoutSeconds = 3600;
constexpr std::int64_t kMaxFtpDownloadMiB = 1024;
constexpr std::int64_t kMaxWorkerThreads = 64;
constexpr std::int64_t kMaxServiceBodyBytes = std::int64_t{1} << 30;
constexpr double kMaxServicePostTimeoutSeconds = 3600;

// Matches exactly, including letter case. The result points into the static table, so it stays
// valid for the life of the process; null means an unknown name.
const Key* FindKey(std::string_view name) {
    for (auto& key : kKeys)
        if (name == key.name) return &key;
    return nullptr;
}

// The length must match exactly, so each caller fixes both the size and the alphabet of a value in
// one call.
bool AllOf(std::string_view text, size_t length, int (*test)(int)) {
    if (text.size() != length) return false;
    // The character is unsigned because the <cctype> tests are only defined for values from 0 to
    // 255 and EOF; a negative char would be outside that range.
    for (unsigned char c : text)
        if (!test(c)) return false;
    return true;
}

int IsUpperOrDigit(int c) { return std::isupper(c) || std::isdigit(c); }
int IsLower(int c) { return std::islower(c); }
int IsHex(int c) { return std::isxdigit(c); }
int IsPrintableAscii(int c) { return c >= 0x20 && c <= 0x7E; }
// Unlike IsHex this refuses "a" to "f", so a key has a single spelling.
int IsUpperHex(int c) {
    return std::isdigit(c) || (c >= 'A' && c <= 'F');
}

// The single path segment of an update-server URL ("http://host/SEGMENT/"), or nothing.
std::optional<std::string> UrlChannelSegment(std::string_view url) {
    // After the scheme, "host/AB/" splits at its first slash into the host and "AB/"; dropping the
    // last slash leaves "AB". The scheme is compared in lower case only, so "HTTP" is refused.
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view proto = url.substr(0, scheme);
    if (proto != "http" && proto != "https") return std::nullopt;
    std::string_view rest = url.substr(scheme + 3);
    size_t slash = rest.find('/');
    // A slash at position 0 means an empty host, and no slash at all means there is no path.
    if (slash == 0 || slash == std::string_view::npos) return std::nullopt;
    std::string_view path = rest.substr(slash + 1);
    // At least two characters are needed, one for the segment and one for the closing slash. This
    // turns away "host/" (empty path) and "host//" (path "/").
    if (path.size() < 2 || path.back() != '/') return std::nullopt;
    path.remove_suffix(1);
    if (path.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(path);
}

// The "user[:password]@host[:port]" part of a URL that has passed UrlChannelSegment.
std::string_view UrlAuthority(std::string_view url) {
    // Relies on "://" being present: for a missing one, npos + 3 would wrap round to 2 and cut the
    // text at a meaningless place.
    std::string_view rest = url.substr(url.find("://") + 3);
    return rest.substr(0, rest.find('/'));
}

// `url` for a message, escaped, with any user part replaced, so a password never reaches a log
// (with or without a scheme in front).
std::string ShownUrl(std::string_view url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // When no slash follows, find gives npos, and the minimum turns that into the end of the text.
    const size_t end = std::min(url.find('/', start), url.size());
    // The last "@" counts, so everything before it is hidden even if the user part holds another
    // "@". The position is relative to `start`, which is why `start` is added back below.
    const size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return Engine::QuotedForLog(url);
    // The "@" itself is kept: "user:pw@host/AB/" is shown as "***@host/AB/".
    return Engine::QuotedForLog(std::string(url.substr(0, start)) + "***" +
                                std::string(url.substr(start + at)));
}

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A host name: dot-separated labels of letters, digits and inner hyphens (RFC 1123).
bool IsHostName(std::string_view host) {
    // 253 characters for the whole name and 63 for a label are the DNS limits.
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    while (true) {
        // The last label has no dot after it, so its end becomes the size of the host, which is
        // also what ends the loop. A trailing dot leads to one more, empty label, so "a." fails
        // just as "a..b" does.
        size_t end = std::min(host.find('.', start), host.size());
        std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!IsAsciiLetterOrDigit(c) && c != '-') return false;
        if (end == host.size()) return true;
        start = end + 1;
    }
}

bool IsIpv4Address(std::string_view host) {
    int parts = 0;
    size_t start = 0;
    // After the last part `start` is one past the size, which ends the loop. The count is tested
    // before parsing, so a fifth part fails at once, while "1.2.3" runs through with three parts
    // and fails at the return.
    while (start <= host.size()) {
        size_t end = std::min(host.find('.', start), host.size());
        if (++parts > 4 || !Engine::ParseDecimalInteger(host.substr(start, end - start), 0, 255))
            return false;
        start = end + 1;
    }
    return parts == 4;
}

// A name whose last label is a number would be taken for an address; only a whole one is allowed.
bool EndsInNumber(std::string_view host) {
    std::string_view last = host.substr(host.rfind('.') + 1);
    return !last.empty() &&
           std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What is wrong with the authority of an update-server URL, or nothing.
std::optional<std::string> AuthorityProblem(std::string_view authority) {
    // Splitting at the last "@" leaves any earlier one in the user part, where the character check
    // below refuses it.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        if (user.find(':') != std::string_view::npos)
            return std::string("must not hold a password (user:password@): it would be shown in logs");
        if (user.empty() || !std::all_of(user.begin(), user.end(), [](char c) {
                return IsAsciiLetterOrDigit(c) ||
                       std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
            }))
            return std::string("has a malformed user name before \"@\"");
        authority.remove_prefix(at + 1);
    }
    // From here `authority` no longer holds a user part; what remains is the host with an optional
    // port.
    std::string_view host = authority;
    std::optional<std::string_view> port;
    // An IPv6 address contains colons itself, so it has to stand in brackets and only text after
    // the "]" can be a port. For "[::1]:80" the host is "::1", `after` is ":80" and the port is
    // "80".
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::string("has an IPv6 address without its closing \"]\"");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::string("has text after its IPv6 address");
        if (!after.empty()) port = after.substr(1);
        in6_addr address{};
        // inet_pton needs a terminated string, which a view into the URL is not, hence the copy.
        // Only its verdict is used; the parsed address is dropped.
        if (::inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1)
            return "host [" + Engine::EscapeForLog(host) + "] is not an IPv6 address";
    } else {
        if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (host.empty()) return std::string("has no host");
        if (!IsHostName(host))
            return "host " + Engine::QuotedForLog(host) +
                   " is not a host name (letters, digits, \"-\" and \".\")";
        if (EndsInNumber(host) && !IsIpv4Address(host))
            return "host " + Engine::QuotedForLog(host) + " is neither a host name nor an IPv4 address";
    }
    // A colon with nothing after it still sets `port`, to an empty text, so it goes through the
    // number check instead of counting as no port.
    if (port) {
        if (auto number = Engine::ParseDecimalInteger(*port, 1, 65535); !number)
            return "port: " + number.Error();
    }
    return std::nullopt;
}

// What is wrong with an update-server URL, or nothing.
std::optional<std::string> WebUrlProblem(std::string_view url) {
    // The character check comes first, so the structural checks below only see printable ASCII.
    // The bytes are unsigned so that those of 0x80 and above compare as large values, not negative
    // ones.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F)
            return "must not contain spaces or control characters, got " + ShownUrl(url);
        if (c >= 0x80)
            return "must be plain ASCII (an international host name in its \"xn--\" form), got " +
                   ShownUrl(url);
    }
    // Has to come before the authority check, because UrlAuthority depends on a URL of this shape.
    if (!UrlChannelSegment(url))
        return "expected http(s)://host/CHANNEL/ with one path segment ending in \"/\", got " + ShownUrl(url);
    if (auto problem = AuthorityProblem(UrlAuthority(url))) return *problem + ", in " + ShownUrl(url);
    return std::nullopt;
}

// What is wrong with one of the game services' settings, or nothing.
std::optional<std::string> ServiceSettingProblem(const AppSettings& s) {
    // Looser than the WebUrl check: just the scheme and the characters are tested, so any path or
    // query may follow the host.
    if (!s.ipEchoUrl.empty()) {
        const bool http = s.ipEchoUrl.starts_with("http://") || s.ipEchoUrl.starts_with("https://");
        const bool plain =
            std::all_of(s.ipEchoUrl.begin(), s.ipEchoUrl.end(), [](char c) { return c > 0x20 && c < 0x7F; });
        if (!http || !plain)
            return "IpEchoUrl: expected an http:// or https:// URL of printable ASCII without spaces, got " +
                   ShownUrl(s.ipEchoUrl);
    }
    if (!s.serviceMaxBodyBytes.empty()) {
        if (auto bytes = Engine::ParseDecimalInteger(s.serviceMaxBodyBytes, 1, kMaxServiceBodyBytes); !bytes)
            return "ServiceMaxBodyBytes: expected a whole number of bytes from 1 to 1073741824 (" +
                   bytes.Error() + ")";
    }
    if (!s.servicePostTimeoutSeconds.empty()) {
        auto seconds = Engine::ParseDecimalReal(s.servicePostTimeoutSeconds, kMaxServicePostTimeoutSeconds);
        // The parser is given an upper limit only, so zero is ruled out here. A failed parse stops
        // the condition before the value is read, and its error text is added only in that case,
        // since a plain 0 has none.
        if (!seconds || !(*seconds > 0))
            return std::string("ServicePostTimeoutSeconds: expected seconds above 0, at most 3600") +
                   (seconds ? "" : " (" + seconds.Error() + ")");
    }
    // Two digits make one byte, hence the even count. AllOf gets the text's own size, so its
    // length test is met and only the digits matter.
    if (!s.pinnedPublicKey.empty() && (s.pinnedPublicKey.size() % 2 != 0 ||
                                       !AllOf(s.pinnedPublicKey, s.pinnedPublicKey.size(), IsUpperHex)))
        return "PinnedPublicKey: expected an even number of upper-case hexadecimal digits (the key's DER)";
    return std::nullopt;
}

// A settings file holds four short values; anything larger is not one.
constexpr size_t kMaxSettingsFileBytes = 1u << 20;

}  // namespace

// Checks run in a fixed order and stop at the first problem. Each message must start with the key
// and a colon, because Load cuts the key out of it to look up where the value came from.
std::optional<std::string> AppSettings::Validate() const {
    // Zero is accepted here because it stands for "no limit", which differs from an empty text.
    for (auto [name, text] : {std::pair{"MainQueueBudgetMs", &mainQueueBudgetMs}, std::pair{"LoadBudgetMs", &loadBudgetMs}}) {
        if (text->empty()) continue;
        if (auto ms = Engine::ParseDecimalReal(*text, kMaxBudgetMs); !ms)
            return std::string(name) + ": expected milliseconds from 0 to 1000 (" + ms.Error() + ")";
    }
    if (!workerThreads.empty()) {
        if (auto count = Engine::ParseDecimalInteger(workerThreads, 1, kMaxWorkerThreads); !count)
            return "WorkerThreads: expected a whole number from 1 to 64 (" + count.Error() + ")";
    }
    if (!webUrl.empty()) {
        if (auto problem = WebUrlProblem(webUrl)) return "WebUrl: " + *problem;
    }
    if (auto problem = ServiceSettingProblem(*this)) return problem;
    if (!channelName.empty() && !IsChannelName(channelName))
        return "ChannelName: expected 15 upper-case letters and digits, or \"None\", \"Outer\" or \"Oversea\"";
    // Dereferencing the segment is valid only because WebUrlProblem has already accepted the URL,
    // so this has to stay after that check. The comparison respects letter case: channel "none"
    // does not match a path segment "None".
    if (!webUrl.empty() && !channelName.empty() && *UrlChannelSegment(webUrl) != channelName)
        return "ChannelName: differs from the channel code in the path of WebUrl";
    if (!ftpPassword.empty() && !AllOf(ftpPassword, 12, IsLower))
        return "FtpPassword: expected 12 lower-case letters";
    if (!crashReportAppId.empty() && !AllOf(crashReportAppId, 10, IsHex))
        return "CrashReportAppId: expected 10 hexadecimal digits";
    if (!bundleScrambleKey.empty() && !AllOf(bundleScrambleKey, 15, IsPrintableAscii))
        return "BundleScrambleKey: expected 15 printable ASCII characters";
    if (!socketXorTable.empty() && !AllOf(socketXorTable, 510, IsHex))
        return "SocketXorTable: expected 510 hexadecimal digits";
    // The higher minimum of 6 for a frame is enforced only here; NetBytes later parses all three
    // bounds from 1 upwards.
    for (auto [name, text, least] : {std::tuple{"NetMaxFrameBytes", &netMaxFrameBytes, 6},
                                     std::tuple{"NetReceiveQueueBytes", &netReceiveQueueBytes, 1},
                                     std::tuple{"NetSendQueueBytes", &netSendQueueBytes, 1}}) {
        if (text->empty()) continue;
        if (auto bytes = Engine::ParseDecimalInteger(*text, least, INT32_MAX); !bytes)
            return std::string(name) + ": expected a whole number of bytes from " + std::to_string(least) +
                   " to 2147483647 (" + bytes.Error() + ")";
    }
    for (auto [name, text] : {std::pair{"MainCodeModule", &mainCodeModule},
                              std::pair{"FirstPassCodeModule", &firstPassCodeModule}}) {
        if (!text->empty() && !IsCodeModuleName(*text))
            return std::string(name) + ": expected 1 to 64 letters, digits, \"_\", \"-\" or \".\" (not first), got " +
                   Engine::QuotedForLog(*text);
    }
    // Shares the rule for module names, so loosening that rule for modules also widens what an FTP
    // user name may hold.
    if (!ftpUser.empty() && !IsCodeModuleName(ftpUser))
        return "FtpUser: expected 1 to 64 letters, digits, \"_\", \"-\" or \".\" (not first), got " +
               Engine::QuotedForLog(ftpUser);
    if (!ftpTimeoutSeconds.empty()) {
        auto seconds = Engine::ParseDecimalReal(ftpTimeoutSeconds, kMaxFtpTimeoutSeconds);
        // The lower bound of one second is tested by hand, since the parser takes only a maximum.
        // FtpTimeout repeats the same test.
        if (!seconds || *seconds < 1)
            return std::string("FtpTimeoutSeconds: expected seconds from 1 to 3600");
    }
    if (!ftpMaxDownloadMiB.empty()) {
        if (auto mib = Engine::ParseDecimalInteger(ftpMaxDownloadMiB, 1, kMaxFtpDownloadMiB); !mib)
            return "FtpMaxDownloadMiB: expected a whole number from 1 to 1024 (" + mib.Error() + ")";
    }
    // A key, like the FTP password: named, never echoed.
    if (!utilKey.empty() && !AllOf(utilKey, 8, IsPrintableAscii))
        return "UtilKey: expected 8 printable ASCII characters";
    return std::nullopt;
}

// Letter case is free only for the names without an SDK: "outer" is accepted, while a 15-character
// code in lower case is not.
bool AppSettings::IsChannelName(std::string_view name) {
    return AllOf(name, 15, IsUpperOrDigit) || IsChannelWithoutSdk(name);
}

bool AppSettings::IsChannelWithoutSdk(std::string_view name) {
    auto same = [name](std::string_view type) {
        // Given both end iterators, std::equal also compares the lengths, so "Non" or "None2" does
        // not count as "None".
        return std::equal(name.begin(), name.end(), type.begin(), type.end(), [](unsigned char a, unsigned char b) {
            return std::tolower(a) == std::tolower(b);
        });
    };
    return same(AppConst::Channel_type_None) || same(AppConst::Channel_type_Outer) ||
           same(AppConst::Channel_type_Oversea);
}

// A module name becomes part of a file name ("config/<name>.patch.bytes"), so it is one plain part.
bool AppSettings::IsCodeModuleName(std::string_view name) {
    constexpr size_t kMaxLength = 64;
    // Refusing a leading dot rules out ".", ".." and hidden files; the allowed characters below
    // leave out "/" and "\", so a name cannot reach into another folder.
    if (name.empty() || name.size() > kMaxLength || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return IsAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.';
    });
}

std::string AppSettings::MainCodeModuleName() const {
    return mainCodeModule.empty() ? std::string(kDefaultMainCodeModule) : mainCodeModule;
}

std::string AppSettings::FirstPassCodeModuleName() const {
    return firstPassCodeModule.empty() ? std::string(kDefaultFirstPassCodeModule) : firstPassCodeModule;
}

// Nothing and zero mean different things to the caller: nothing leaves the engine's default in
// place, while "0" gives 0.0, no limit. A setting of "8" becomes 0.008 seconds.
std::optional<double> AppSettings::MainQueueBudgetSeconds() const {
    if (mainQueueBudgetMs.empty()) return std::nullopt;
    auto ms = Engine::ParseDecimalReal(mainQueueBudgetMs, kMaxBudgetMs);
    return ms ? std::optional(*ms / 1000.0) : std::nullopt;
}

std::optional<double> AppSettings::LoadBudgetSeconds() const {
    if (loadBudgetMs.empty()) return std::nullopt;
    auto ms = Engine::ParseDecimalReal(loadBudgetMs, kMaxBudgetMs);
    return ms ? std::optional(*ms / 1000.0) : std::nullopt;
}

// The range of 1 to 64 makes the narrowing cast lossless.
std::optional<unsigned> AppSettings::WorkerThreadCount() const {
    if (workerThreads.empty()) return std::nullopt;
    auto count = Engine::ParseDecimalInteger(workerThreads, 1, kMaxWorkerThreads);
    return count ? std::optional(static_cast<unsigned>(*count)) : std::nullopt;
}

std::string AppSettings::FtpUserName() const {
    return ftpUser.empty() ? std::string(kDefaultFtpUser) : ftpUser;
}

// Falls back to 30 seconds for an empty text and equally for one that Validate would refuse, such
// as "0.5", so the caller gets a usable timeout in either case.
double AppSettings::FtpTimeout() const {
    if (ftpTimeoutSeconds.empty()) return kDefaultFtpTimeoutSeconds;
    auto seconds = Engine::ParseDecimalReal(ftpTimeoutSeconds, kMaxFtpTimeoutSeconds);
    return seconds && *seconds >= 1 ? *seconds : kDefaultFtpTimeoutSeconds;
}

// Computed in 64 bits: the default of 16 gives 16777216 bytes, and the largest setting, 1024,
// gives 1073741824.
std::uint64_t AppSettings::FtpMaxDownloadBytes() const {
    std::uint64_t mib = kDefaultFtpMaxDownloadMiB;
    if (!ftpMaxDownloadMiB.empty())
        if (auto parsed = Engine::ParseDecimalInteger(ftpMaxDownloadMiB, 1, kMaxFtpDownloadMiB))
            mib = static_cast<std::uint64_t>(*parsed);
    return mib * 1024 * 1024;
}

// There is no separate test for an empty text: an unset value reaches its default only through the
// parser refusing it. ServicePostTimeout works the same way.
std::size_t AppSettings::ServiceMaxBodyByteCount() const {
    auto bytes = Engine::ParseDecimalInteger(serviceMaxBodyBytes, 1, kMaxServiceBodyBytes);
    return bytes ? static_cast<std::size_t>(*bytes) : kDefaultServiceMaxBodyBytes;
}

double AppSettings::ServicePostTimeout() const {
    auto seconds = Engine::ParseDecimalReal(servicePostTimeoutSeconds, kMaxServicePostTimeoutSeconds);
    return seconds && *seconds > 0 ? *seconds : kDefaultServicePostTimeoutSeconds;
}

// Takes the text of one of the three Net fields, so a single parser serves them all. The limit of
// INT32_MAX matches Validate's.
std::optional<std::int64_t> AppSettings::NetBytes(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto bytes = Engine::ParseDecimalInteger(text, 1, INT32_MAX);
    return bytes ? std::optional(*bytes) : std::nullopt;
}

// Returns either a complete, validated set of settings or nothing; a partly filled one is not
// handed out. `error` is written only on failure and keeps its old content on success.
std::optional<AppSettings> AppSettings::Load(const std::optional<std::filesystem::path>& file,
                                             const std::map<std::string, std::string>& overrides,
                                             std::string& error) {
    AppSettings settings;
    // Where each value came from, so an error names its source.
    std::map<std::string, std::string> source;

    if (file) {
        const std::string where = "settings file " + Engine::PathForLog(*file);
        auto text = Engine::ReadFile(*file, kMaxSettingsFileBytes);
        if (!text) {
            error = where + ": " + text.Error();
            return std::nullopt;
        }
        // The last argument turns exceptions off, so malformed text comes back as a discarded
        // value and is reported like a document that is not an object.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            error = where + ": not a JSON object";
            return std::nullopt;
        }
        for (auto& [name, value] : json.items()) {
            const Key* key = FindKey(name);
            // An unknown key stops the load, so a misspelled name is reported and does not
            // silently leave the setting at its default.
            if (!key) {
                error = where + ": unknown key " + Engine::QuotedForLog(name);
                return std::nullopt;
            }
            // A numeric key may be written as 8 or as "8"; both end up as the text "8". The other
            // keys take strings only, so an id made of digits still needs its quotes, and null,
            // true or false is refused for every key.
            if (key->numeric && value.is_number()) {
                settings.*key->field = value.dump();
            } else if (!value.is_string()) {
                error = where + ": key \"" + name + "\" must be a " + (key->numeric ? "number" : "string");
                return std::nullopt;
            } else {
                settings.*key->field = value.get<std::string>();
            }
            // A later source that sets the same key replaces this entry together with the value,
            // so an error points at the source that won.
            source[name] = where;
        }
    }
    for (auto& key : kKeys) {
        // getenv gives null for an unset variable, which leaves the file's value alone. A variable
        // that is set but empty does replace it, returning that setting to its unset state.
        if (const char* value = std::getenv(key.environment)) {
            settings.*key.field = value;
            source[key.name] = std::string("environment variable ") + key.environment;
        }
    }
    // Overrides are plain text already, so no type check is needed; a malformed one is caught by
    // Validate below.
    for (auto& [name, value] : overrides) {
        const Key* key = FindKey(name);
        if (!key) {
            error = "unknown setting " + Engine::QuotedForLog(name);
            return std::nullopt;
        }
        settings.*key->field = value;
        source[name] = "command line";
    }
    bool channelFromUrl = false;
    // Done after all three sources are merged, so a channel given by any of them wins over the one
    // in the URL. If the URL has no usable segment, the channel stays empty and Validate reports
    // WebUrl.
    if (settings.channelName.empty() && !settings.webUrl.empty()) {
        if (auto segment = UrlChannelSegment(settings.webUrl)) {
            settings.channelName = *segment;
            channelFromUrl = true;
        }
    }
    if (auto problem = settings.Validate()) {
        // The user never set ChannelName in this case, so the complaint is moved to WebUrl, where
        // the code came from. Only the format check can lead here, since a channel taken from the
        // URL cannot differ from it.
        if (channelFromUrl && problem->starts_with("ChannelName:"))
            problem = "WebUrl: the channel code in its path must be 15 upper-case letters and digits, or \"None\", "
                      "\"Outer\" or \"Oversea\"";
        // A message such as "WorkerThreads: expected ..." yields the key "WorkerThreads", whose
        // recorded source is then put in front of the message.
        std::string name = problem->substr(0, problem->find(':'));
        auto where = source.count(name) ? source[name] : source["WebUrl"];
        error = where + ": " + *problem;
        return std::nullopt;
    }
    return settings;
}

}  // namespace Vela
