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
        for (const char* name : {"VELA_WEB_URL", "VELA_CHANNEL_NAME", "VELA_FTP_PASSWORD", "VELA_CRASH_REPORT_APP_ID"})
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

TEST_F(AppSettingsTest, NothingSetIsAllowed) {
    std::string error;
    auto settings = AppSettings::Load(std::nullopt, {}, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_TRUE(settings->webUrl.empty());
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

TEST_F(AppSettingsTest, AnEnvironmentValueIsBlamedOnItsVariable) {
    ::setenv("VELA_FTP_PASSWORD", "short", 1);
    std::string error;
    EXPECT_FALSE(AppSettings::Load(std::nullopt, {}, error));
    EXPECT_THAT(error, HasSubstr("environment variable VELA_FTP_PASSWORD: FtpPassword"));
}

TEST_F(AppSettingsTest, AMissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(AppSettings::Load(folder / "absent.json", {}, error));
    EXPECT_THAT(error, HasSubstr("absent.json: cannot be read"));
}

}  // namespace
}  // namespace Vela::Testing
