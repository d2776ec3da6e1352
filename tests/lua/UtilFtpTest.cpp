// The scripts' FTP transfers against a real local FTP server, with the account, time-out and size
// bound of the settings.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "LuaFixture.h"
#include "registry/AppConst.h"
#include "support/FtpServer.h"

namespace Vela::Testing {
namespace {

using Engine::LogLevel;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the scripts' transfers against a server started afresh for each test. The order in SetUp
// matters: the server must be up before its password and address are read, the settings must be in
// place before a transfer, and Lua must be started before `base` can be set. Scripts form an
// address as `base` plus a file name.
class UtilFtpTest : public LuaTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root);
        server = std::make_unique<FtpServer>(root);
        ASSERT_TRUE(server->Started()) << server->Failure();
        AppSettings settings;
        settings.ftpPassword = server->Password();
        settings.ftpTimeoutSeconds = "20";
        settings.ftpMaxDownloadMiB = "1";
        AppConst::UseSettings(settings);
        Start();
        ASSERT_TRUE(Run("base = '" + server->Url("") + "'")) << lastError;
    }
    // The settings are static, so the defaults go back in; the next test would otherwise inherit
    // this account and size bound.
    void TearDown() override { AppConst::UseSettings({}); }

    std::filesystem::path root = folder.Path() / "ftp";
    std::unique_ptr<FtpServer> server;
};

TEST_F(UtilFtpTest, DownloadAndUploadFromScripts) {
    // The explicit length keeps the zero byte: 4 + 1 + 3 = 8, where a plain C string would end
    // after 4.
    std::ofstream(root / "notice.txt", std::ios::binary) << std::string("line\0two", 8);
    EXPECT_EQ(Eval("#Util.FtpDownloadData(base .. 'notice.txt')"), "8");
    EXPECT_EQ(Eval("Util.FtpUploadData(base .. 'up.log', 'crash \\0 at 12')"), "true");
    std::ifstream in(root / "up.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string("crash \0 at 12", 13));
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST_F(UtilFtpTest, FailuresAreNilOrFalseWithALogLine) {
    // One byte above the 1 MiB bound; fits.bin has exactly 1048576 and must still pass.
    std::ofstream(root / "big.bin", std::ios::binary) << std::string(1024 * 1024 + 1, 'x');
    std::ofstream(root / "fits.bin", std::ios::binary) << std::string(1024 * 1024, 'x');
    EXPECT_EQ(Eval("#Util.FtpDownloadData(base .. 'fits.bin')"), "1048576");
    EXPECT_EQ(Eval("Util.FtpDownloadData(base .. 'big.bin')"), "nil");
    EXPECT_EQ(Eval("Util.FtpDownloadData(base .. 'missing.txt')"), "nil");
    AppSettings wrong = AppConst::CurrentSettings();
    wrong.ftpPassword = "wrongpasswrd";
    AppConst::UseSettings(wrong);
    EXPECT_EQ(Eval("Util.FtpDownloadData(base .. 'fits.bin')"), "nil");
    EXPECT_EQ(Eval("Util.FtpUploadData(base .. 'x.log', 'x')"), "false");
    auto errors = log.Messages(LogLevel::Error);
    // One line each for big.bin, missing.txt and the two tries with the wrong password; fits.bin
    // adds none before them, so errors[0] is the size failure.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_THAT(errors[0], HasSubstr("larger than the limit of 1048576 bytes"));
    for (auto& error : errors) {
        EXPECT_THAT(error, ::testing::StartsWith("Util.Ftp"));
        EXPECT_THAT(error, Not(HasSubstr(server->Password())));
    }
    EXPECT_FALSE(std::filesystem::exists(root / "x.log"));
}

}  // namespace
}  // namespace Vela::Testing
