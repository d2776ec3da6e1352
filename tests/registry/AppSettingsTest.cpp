#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "TempFolder.h"
#include "registry/AppSettings.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kUrl = "https://update.example.com:8443/ABCDEFGHIJ12345/";

class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest() { ClearEnvironment(); }
    ~AppSettingsTest() override { ClearEnvironment(); }
    static void ClearEnvironment() {
        for (const char* name : {"VELA_WEB_URL", "VELA_CHANNEL_NAME", "VELA_FTP_PASSWORD", "VELA_CRASH_REPORT_APP_ID",
                                 "VELA_MAIN_QUEUE_BUDGET_MS", "VELA_LOAD_BUDGET_MS", "VELA_WORKER_THREADS",
                                 "VELA_BUNDLE_SCRAMBLE_KEY", "VELA_MAIN_CODE_MODULE", "VELA_FIRST_PASS_CODE_MODULE",
                                 "VELA_SIMULATED_SDK_FILE",

                                 "VELA_SOCKET_XOR_TABLE", "VELA_NET_MAX_FRAME_BYTES", "VELA_NET_RECEIVE_QUEUE_BYTES",
                                 "VELA_NET_SEND_QUEUE_BYTES"})
            ::unsetenv(name);
    }
    std::filesystem::path Write(const std::string& json) {
        std::filesystem::path path = folder / "settings.json";
        std::ofstream(path) << json;
        return path;
    }
    TempFolder folder;
};

TEST_F(AppSettingsTest, CommandLineOverEnvironmentOverFileAndTheChannelComesFromTheUrl) {
    auto file = Write(R"({"WebUrl": "http://old.example.com/ZZZZZZZZZZZZZZZ/", "FtpPassword": "abcdefghijkl"})");
    ::setenv("VELA_CRASH_REPORT_APP_ID", "0a1b2c3d4e", 1);
    ::setenv("VELA_FTP_PASSWORD", "mnopqrstuvwx", 1);
    std::string error;
    auto settings = AppSettings::Load(file, {{"WebUrl", kUrl}}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->webUrl, kUrl);
    EXPECT_EQ(settings->channelName, "ABCDEFGHIJ12345");
    EXPECT_EQ(settings->ftpPassword, "mnopqrstuvwx");
    EXPECT_EQ(settings->crashReportAppId, "0a1b2c3d4e");
}

TEST_F(AppSettingsTest, EngineBudgetsAndThreadsAreNumbersInRange) {
    auto file = Write(R"({"MainQueueBudgetMs": 2.5, "LoadBudgetMs": "0", "WorkerThreads": 3})");
    std::string error;
    auto settings = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_DOUBLE_EQ(*settings->MainQueueBudgetSeconds(), 0.0025);
    EXPECT_DOUBLE_EQ(*settings->LoadBudgetSeconds(), 0.0) << "0: no limit";
    EXPECT_EQ(*settings->WorkerThreadCount(), 3u);

    struct Case {
        const char* json;
        const char* message;
    };
    const Case bad[] = {
        {R"({"MainQueueBudgetMs": -1})", "MainQueueBudgetMs: expected milliseconds"},
        {R"({"MainQueueBudgetMs": 1e300})", "MainQueueBudgetMs: expected milliseconds"},
        {R"({"LoadBudgetMs": "0x10"})", "LoadBudgetMs: expected milliseconds"},
        {R"({"LoadBudgetMs": "5000"})", "LoadBudgetMs: expected milliseconds from 0 to 1000"},
        {R"({"LoadBudgetMs": true})", "must be a number"},
        {R"({"WorkerThreads": 0})", "WorkerThreads: expected a whole number from 1 to 64"},
        {R"({"WorkerThreads": 1.5})", "WorkerThreads"},
        {R"({"WorkerThreads": "99999999999999999999"})", "WorkerThreads"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(AppSettings::Load(Write(c.json), {}, error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.json;
    }
    ::setenv("VELA_WORKER_THREADS", "nan", 1);
    EXPECT_FALSE(AppSettings::Load(std::nullopt, {}, error));
    EXPECT_THAT(error, HasSubstr("environment variable VELA_WORKER_THREADS: WorkerThreads"));
}

TEST_F(AppSettingsTest, TheConnectionBoundsAreWholeByteCountsAndTheTableIsNeverEchoed) {
    auto file = Write(R"({"NetMaxFrameBytes": 6, "NetReceiveQueueBytes": "1048576", "NetSendQueueBytes": 2147483647})");
    std::string error;
    auto settings = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(AppSettings::NetBytes(settings->netMaxFrameBytes), 6);
    EXPECT_EQ(AppSettings::NetBytes(settings->netReceiveQueueBytes), 1048576);
    EXPECT_EQ(AppSettings::NetBytes(settings->netSendQueueBytes), 2147483647);
    EXPECT_FALSE(AppSettings::NetBytes(""));

    struct Case {
        std::string json;
        const char* message;
    };
    const Case bad[] = {
        {R"({"NetMaxFrameBytes": 5})", "NetMaxFrameBytes: expected a whole number of bytes from 6 to 2147483647"},
        {R"({"NetReceiveQueueBytes": 0})", "NetReceiveQueueBytes: expected a whole number of bytes from 1"},
        {R"({"NetSendQueueBytes": 2147483648})", "NetSendQueueBytes: expected"},
        {R"({"NetSendQueueBytes": "-1"})", "NetSendQueueBytes: expected"},
        {R"({"SocketXorTable": "Secretsecret"})", "SocketXorTable: expected 510 hexadecimal digits"},
        {R"({"SocketXorTable": ")" + std::string(508, 'a') + R"(Secretsecret"})", "SocketXorTable: expected 510"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(AppSettings::Load(Write(c.json), {}, error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.json;
        EXPECT_THAT(error, Not(HasSubstr("Secretsecret")));
    }
    EXPECT_TRUE(AppSettings::Load(Write(R"({"SocketXorTable": ")" + std::string(510, 'F') + R"("})"), {}, error)) << error;
}

TEST_F(AppSettingsTest, NothingSetIsAllowed) {
    std::string error;
    auto settings = AppSettings::Load(std::nullopt, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_TRUE(settings->webUrl.empty());
}

TEST_F(AppSettingsTest, PatchedCodeModulesHaveNeutralDefaultsAndTheScrambleKeyHasNone) {
    std::string error;
    auto defaults = AppSettings::Load(std::nullopt, {}, error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->MainCodeModuleName(), "GameMain");
    EXPECT_EQ(defaults->FirstPassCodeModuleName(), "GameFirstPass");
    EXPECT_TRUE(defaults->bundleScrambleKey.empty());

    ::setenv("VELA_BUNDLE_SCRAMBLE_KEY", "k3y of 15 chars", 1);
    auto file = Write(R"({"MainCodeModule": "Hot.Main_2", "FirstPassCodeModule": "first-pass"})");
    auto set = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->MainCodeModuleName(), "Hot.Main_2");
    EXPECT_EQ(set->FirstPassCodeModuleName(), "first-pass");
    EXPECT_EQ(set->bundleScrambleKey, "k3y of 15 chars");
}

TEST_F(AppSettingsTest, FtpAndCipherSettingsHaveDefaults) {
    AppSettings none;
    EXPECT_EQ(none.FtpUserName(), "ftpuser");
    EXPECT_EQ(none.FtpTimeout(), 30);
    EXPECT_EQ(none.FtpMaxDownloadBytes(), 16u * 1024 * 1024);
    auto file = Write(R"({"FtpUser": "logs", "FtpTimeoutSeconds": 2.5, "FtpMaxDownloadMiB": "4", "UtilKey": "k3y-8chr"})");
    std::string error;
    auto set = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->FtpUserName(), "logs");
    EXPECT_EQ(set->FtpTimeout(), 2.5);
    EXPECT_EQ(set->FtpMaxDownloadBytes(), 4u * 1024 * 1024);
    EXPECT_EQ(set->utilKey, "k3y-8chr");
}

TEST_F(AppSettingsTest, BadValuesNameTheirSourceAndKeyButNeverTheSecret) {
    struct Case {
        std::string json;
        const char* message;
    };
    const Case cases[] = {
        {"{", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"Password": "x"})", "unknown key \"Password\""},
        {R"({"WebUrl": 7})", "key \"WebUrl\" must be a string"},
        {R"({"WebUrl": "ftp://host/ABCDEFGHIJ12345/"})", "WebUrl: expected http(s)://host/CHANNEL/"},
        {R"({"WebUrl": "http://host/A/B/"})", "WebUrl: expected"},
        {R"({"WebUrl": "http://host/ABCDEFGHIJ12345"})", "WebUrl: expected"},
        {R"({"WebUrl": "http://host/abc/"})", "WebUrl: the channel code in its path"},
        {R"({"WebUrl": "http://host/ABCDEFGHIJ12345/", "ChannelName": "ABCDEFGHIJ99999"})", "ChannelName: differs"},
        {R"({"FtpPassword": "Secretsecret"})", "FtpPassword: expected 12 lower-case letters"},
        {R"({"CrashReportAppId": "0a1b2c3d4"})", "CrashReportAppId: expected 10 hexadecimal digits"},
        {R"({"BundleScrambleKey": "Secretsecret"})", "BundleScrambleKey: expected 15 printable ASCII characters"},
        {R"({"BundleScrambleKey": "Secretsecret\tab"})", "BundleScrambleKey: expected 15 printable ASCII"},
        {R"({"BundleScrambleKey": "Secretsecret密"})", "BundleScrambleKey: expected 15 printable ASCII"},
        {R"({"MainCodeModule": "../GameMain"})", "MainCodeModule: expected 1 to 64 letters, digits"},
        {R"({"MainCodeModule": "Game/Main"})", "got \"Game/Main\""},
        {R"({"FirstPassCodeModule": ".hidden"})", "FirstPassCodeModule: expected"},
        {R"({"FtpUser": "ftp user"})", "FtpUser: expected 1 to 64 letters"},
        {R"({"FtpTimeoutSeconds": 0})", "FtpTimeoutSeconds: expected seconds from 1 to 3600"},
        {R"({"FtpTimeoutSeconds": "1e9"})", "FtpTimeoutSeconds: expected seconds"},
        {R"({"FtpMaxDownloadMiB": 2048})", "FtpMaxDownloadMiB: expected a whole number from 1 to 1024"},
        {R"({"FtpMaxDownloadMiB": "-1"})", "FtpMaxDownloadMiB: expected a whole number"},
        {R"({"UtilKey": "Secretsecret"})", "UtilKey: expected 8 printable ASCII characters"},
        {R"({"UtilKey": "Secret\n1"})", "UtilKey: expected 8 printable ASCII characters"},
    };
    for (const Case& c : cases) {
        auto file = Write(c.json);
        std::string error;
        EXPECT_FALSE(AppSettings::Load(file, {}, error)) << c.json;
        EXPECT_THAT(error, HasSubstr("settings file " + file.string())) << c.json;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.json;
        EXPECT_THAT(error, Not(HasSubstr("Secretsecret")));
    }
}

// Besides the 15-character code, the channels built without an SDK go by their names, in any case;
// in the settings, in the environment and as the path segment of the update-server URL.
TEST_F(AppSettingsTest, TheChannelsWithoutAnSdkAreChannelCodesToo) {
    for (const char* channel : {"None", "none", "NONE", "Outer", "oUTER", "Oversea", "OVERSEA", "ABCDEFGHIJ12345"}) {
        std::string error;
        auto settings = AppSettings::Load(std::nullopt, {{"ChannelName", channel}}, error);
        ASSERT_TRUE(settings) << channel << ": " << error;
        EXPECT_EQ(settings->channelName, channel);
        auto fromUrl = AppSettings::Load(std::nullopt, {{"WebUrl", std::string("http://host/") + channel + "/"}}, error);
        ASSERT_TRUE(fromUrl) << channel << ": " << error;
        EXPECT_EQ(fromUrl->channelName, channel);
    }
    ::setenv("VELA_CHANNEL_NAME", "oversea", 1);
    std::string error;
    EXPECT_TRUE(AppSettings::Load(std::nullopt, {}, error)) << error;

    for (const char* channel : {"Nonee", "Non", "None ", " None", "Outer1", "ABCDEFGHIJ1234", "abcdefghij12345", "Ｎone"}) {
        auto settings = AppSettings::Load(std::nullopt, {{"ChannelName", channel}}, error);
        EXPECT_FALSE(settings) << channel;
        EXPECT_THAT(error, HasSubstr("ChannelName: expected 15 upper-case letters and digits, or \"None\", "
                                     "\"Outer\" or \"Oversea\"")) << channel;
    }
    EXPECT_FALSE(AppSettings::Load(std::nullopt, {{"WebUrl", "http://host/ABCDEFGHIJ12345/"}, {"ChannelName", "None"}},
                                   error));
    EXPECT_THAT(error, HasSubstr("ChannelName: differs from the channel code in the path of WebUrl"));
}

TEST_F(AppSettingsTest, TheSimulatedSdkFileIsASetting) {
    auto file = Write(R"({"SimulatedSdkFile": "answers.json"})");
    std::string error;
    auto settings = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->simulatedSdkFile, "answers.json");
    ::setenv("VELA_SIMULATED_SDK_FILE", "other.json", 1);
    settings = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->simulatedSdkFile, "other.json");
}

TEST_F(AppSettingsTest, AnEnvironmentValueIsBlamedOnItsVariable) {
    ::setenv("VELA_FTP_PASSWORD", "short", 1);
    std::string error;
    EXPECT_FALSE(AppSettings::Load(std::nullopt, {}, error));
    EXPECT_THAT(error, HasSubstr("environment variable VELA_FTP_PASSWORD: FtpPassword"));
}

TEST_F(AppSettingsTest, AFileThatIsNotARegularSettingsFileIsNamedWithTheReason) {
    std::filesystem::create_directories(folder / "folder.json");
    std::ofstream(folder / "huge.json") << std::string(2 << 20, ' ') << "{}";
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {folder / "absent.json", "No such file or directory"},
        {folder / "folder.json", "it is a folder, not a file"},
        {folder / "huge.json", "more than the 1048576 allowed"},
    };
    for (const auto& [path, reason] : cases) {
        std::string error;
        EXPECT_FALSE(AppSettings::Load(path, {}, error)) << path;
        EXPECT_THAT(error,
                    HasSubstr("settings file " + path.string() + ": cannot read " + path.string() + ": "));
        EXPECT_THAT(error, HasSubstr(reason));
    }
}

TEST_F(AppSettingsTest, TheUpdateServerUrlNeedsAWellFormedHostAndPort) {
    const char* accepted[] = {
        "http://127.0.0.1:8000/DEMOCHANNEL0001/",
        "https://update.example.com:8443/ABCDEFGHIJ12345/",
        "http://localhost:1/ABCDEFGHIJ12345/",
        "http://host-2.example:65535/ABCDEFGHIJ12345/",
        "http://[::1]:8080/ABCDEFGHIJ12345/",
        "http://xn--fiq228c.example/ABCDEFGHIJ12345/",
        "http://updater@update.example.com/ABCDEFGHIJ12345/",
    };
    for (const char* url : accepted) {
        std::string error;
        EXPECT_TRUE(AppSettings::Load(std::nullopt, {{"WebUrl", url}}, error)) << url << ": " << error;
    }

    struct Case {
        std::string url;
        std::string message;
    };
    const std::string path = "/ABCDEFGHIJ12345/";
    const Case refused[] = {
        {"http:///ABCDEFGHIJ12345/", "WebUrl: expected http(s)://host/CHANNEL/"},
        {"http://:8080" + path, "WebUrl: has no host"},
        {"http://ho_st" + path, "WebUrl: host \"ho_st\" is not a host name"},
        {"http://-host" + path, "is not a host name"},
        {"http://host..example" + path, "is not a host name"},
        {"http://ho st" + path, "WebUrl: must not contain spaces or control characters"},
        {"http://host\n.example" + path,
         "must not contain spaces or control characters, got \"http://host\\n.example"},
        {"http://host\x1b[2J" + path, "got \"http://host\\x1b[2J"},
        {"http://主机.example" + path, "WebUrl: must be plain ASCII"},
        {"http://host:0" + path, "WebUrl: port: expected a whole number from 1 to 65535, got \"0\""},
        {"http://host:99999" + path, "got \"99999\""},
        {"http://host:80a" + path, "got \"80a\""},
        {"http://host:+80" + path, "got \"+80\""},
        {"http://host:" + path, "got \"\""},
        {"http://host:80:81" + path, "got \"80:81\""},
        {"http://999.1.1.1" + path, "neither a host name nor an IPv4 address"},
        {"http://1.2.3" + path, "neither a host name nor an IPv4 address"},
        {"http://[::1" + path, "without its closing"},
        {"http://[zz::1]" + path, "is not an IPv6 address"},
        {"http://[::1]x" + path, "text after its IPv6 address"},
        {"http://@host" + path, "malformed user name"},
        {"http://user:Secretsecret@host" + path, "WebUrl: must not hold a password (user:password@)"},
        {"http://user:Secretsecret@host/A/B/", "got \"http://***@host/A/B/\""},
        {"user:Secretsecret@host/ABCDEFGHIJ12345/", "got \"***@host/ABCDEFGHIJ12345/\""},
    };
    for (const Case& c : refused) {
        std::string error;
        EXPECT_FALSE(AppSettings::Load(std::nullopt, {{"WebUrl", c.url}}, error)) << c.url;
        EXPECT_THAT(error, HasSubstr("command line: ")) << c.url;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.url;
        EXPECT_THAT(error, Not(HasSubstr("Secretsecret")));
        for (unsigned char ch : error) EXPECT_FALSE(ch < 0x20) << "a control character in: " << error;
    }
}

TEST_F(AppSettingsTest, OutsideTextInErrorsIsEscaped) {
    auto file = Write(R"({"Web\u001b[2JUrl\nforged line": "x"})");
    std::string error;
    EXPECT_FALSE(AppSettings::Load(file, {}, error));
    EXPECT_THAT(error, HasSubstr("unknown key \"Web\\x1b[2JUrl\\nforged line\""));
}

TEST_F(AppSettingsTest, GameServiceSettingsHaveSafeDefaultsAndAreChecked) {
    std::string error;
    auto none = AppSettings::Load(std::nullopt, {}, error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(none->ServiceMaxBodyByteCount(), 16u << 20);
    EXPECT_EQ(none->ServicePostTimeout(), 15);
    EXPECT_EQ(none->ipEchoUrl, "") << "no built-in public service";

    auto file = Write(R"({"IpEchoUrl": "http://echo.example.com/", "ServiceMaxBodyBytes": 1000,
                          "ServicePostTimeoutSeconds": "2.5", "PinnedPublicKey": "30818902818100AB"})");
    auto set = AppSettings::Load(file, {}, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->ServiceMaxBodyByteCount(), 1000u);
    EXPECT_EQ(set->ServicePostTimeout(), 2.5);

    const struct {
        const char* key;
        const char* value;
        const char* message;
    } bad[] = {
        {"IpEchoUrl", "ftp://echo.example.com/", "IpEchoUrl: expected an http:// or https:// URL"},
        {"IpEchoUrl", "http://echo example/", "IpEchoUrl: expected"},
        {"ServiceMaxBodyBytes", "0", "ServiceMaxBodyBytes: expected a whole number of bytes from 1"},
        {"ServiceMaxBodyBytes", "99999999999999999999", "ServiceMaxBodyBytes"},
        {"ServicePostTimeoutSeconds", "0", "ServicePostTimeoutSeconds: expected seconds above 0"},
        {"ServicePostTimeoutSeconds", "nan", "ServicePostTimeoutSeconds"},
        {"ServicePostTimeoutSeconds", "1e9", "ServicePostTimeoutSeconds"},
        {"PinnedPublicKey", "30818902818100ab", "PinnedPublicKey: expected an even number of upper-case"},
        {"PinnedPublicKey", "ABC", "PinnedPublicKey"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(AppSettings::Load(std::nullopt, {{b.key, b.value}}, error)) << b.key << "=" << b.value;
        EXPECT_THAT(error, HasSubstr(b.message)) << b.key << "=" << b.value;
    }
}

}  // namespace
}  // namespace Vela::Testing
