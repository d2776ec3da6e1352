// FTP transfers against a real local FTP server (pyftpdlib), and uploads to a real HTTP server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <sstream>

#include "TempFolder.h"
#include "support/FtpServer.h"
#include "support/TestHttpServer.h"
#include "util/FtpTransfer.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Tool::FtpOptions;
using Tool::FtpTransfer;
using Bytes = std::vector<std::uint8_t>;

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FtpTransferTest : public ::testing::Test {
protected:
    // The order matters: the root folder has to exist before the server is started on it, and the
    // password is read from the running server. A failed assertion in SetUp makes GoogleTest skip
    // the test body, so no test runs without a server.
    void SetUp() override {
        std::filesystem::create_directories(root);
        server = std::make_unique<FtpServer>(root);
        ASSERT_TRUE(server->Started()) << server->Failure();
        options.user = FtpServer::kUser;
        options.password = server->Password();
        options.timeoutSeconds = 20;
    }

    // Members are built in this order and destroyed in reverse. The root path is derived from the
    // folder, and the server is gone before the folder it serves.
    TempFolder folder;
    std::filesystem::path root = folder.Path() / "ftp";
    // Held by pointer because it can be built no earlier than SetUp, once the root folder exists.
    std::unique_ptr<FtpServer> server;
    FtpOptions options;
};

TEST_F(FtpTransferTest, DownloadsTheFileBytes) {
    // As 7 is odd, i * 7 runs through all 256 byte values, among them zero, carriage return and
    // line feed. A transfer that ended at a zero byte or converted line ends would not match.
    std::string content(300'000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::ofstream(root / "log.bin", std::ios::binary) << content;
    auto bytes = FtpTransfer::Download(server->Url("log.bin"), options);
    ASSERT_TRUE(bytes) << bytes.Error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

TEST_F(FtpTransferTest, DownloadsAnEmptyFile) {
    std::ofstream(root / "empty.txt");
    auto bytes = FtpTransfer::Download(server->Url("empty.txt"), options);
    ASSERT_TRUE(bytes) << bytes.Error();
    // An empty file is a success with no bytes, distinct from a failure, which carries an error
    // text.
    EXPECT_TRUE(bytes->empty());
}

TEST_F(FtpTransferTest, UploadsReplaceTheFile) {
    // The old text has 23 bytes and the new report 18, so an upload that did not cut the file
    // would leave 5 old bytes at the end.
    std::ofstream(root / "crash.txt") << "an older, longer report";
    const std::string report = "crash at frame 12\n";
    auto done = FtpTransfer::Upload(server->Url("crash.txt"), {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()},
                                    options);
    ASSERT_TRUE(done) << done.Error();
    EXPECT_EQ(ReadAll(root / "crash.txt"), report);
}

TEST_F(FtpTransferTest, UploadOntoAFolderFailsAndKeepsIt) {
    std::filesystem::create_directories(root / "logs");
    std::ofstream(root / "logs" / "old.txt") << "kept";
    const std::string data = "x";
    // The target name belongs to a folder. The file inside it is read afterwards to show that the
    // folder and its content were left alone.
    EXPECT_FALSE(FtpTransfer::Upload(server->Url("logs"), {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                                     options));
    EXPECT_EQ(ReadAll(root / "logs" / "old.txt"), "kept");
}

// Transfers run on any thread, each on a connection of its own.
TEST_F(FtpTransferTest, ThreadsDownloadAtTheSameTime) {
    std::ofstream(root / "shared.bin", std::ios::binary) << std::string(200'000, 's');
    std::vector<std::thread> threads;
    // Atomic because four threads add to it. The options are shared by reference, which works as
    // nothing changes them while the threads run.
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 3; ++n) {
                auto bytes = FtpTransfer::Download(server->Url("shared.bin"), options);
                // Tests for success before looking at the size, since a failed result holds no
                // bytes.
                if (bytes && bytes->size() == 200'000) ++good;
            }
        });
    // All threads must be joined before the count is read, and before the locals they hold by
    // reference go out of scope.
    for (auto& thread : threads) thread.join();
    // Four threads with three downloads each.
    EXPECT_EQ(good.load(), 12);
}

TEST_F(FtpTransferTest, DownloadAboveTheLimitFails) {
    std::ofstream(root / "big.bin", std::ios::binary) << std::string(4096, 'x');
    // The limit is inclusive: 4096 bytes fail against 4095 and pass against 4096.
    options.maxDownloadBytes = 4095;
    auto bytes = FtpTransfer::Download(server->Url("big.bin"), options);
    ASSERT_FALSE(bytes);
    EXPECT_THAT(bytes.Error(), HasSubstr("larger than the limit of 4095 bytes"));
    options.maxDownloadBytes = 4096;
    EXPECT_TRUE(FtpTransfer::Download(server->Url("big.bin"), options));
}

// Each failure names the URL without credentials and never the password.
TEST_F(FtpTransferTest, FailuresAreReportedWithoutThePassword) {
    std::ofstream(root / "here.txt") << "x";
    std::filesystem::create_directories(root / "folder");
    // Failures of different kinds: from the server, from the login, from the connection and from
    // the URL itself. They share one set of checks on the error text.
    struct Case {
        const char* name;
        std::string url;
        bool wrongPassword;
    } cases[] = {
        {"missing file", server->Url("missing.txt"), false},
        {"a folder where a file belongs", server->Url("folder"), false},
        {"wrong password", server->Url("here.txt"), true},
        {"refused port", "ftp://127.0.0.1:" + std::to_string(FtpServer::RefusedPort()) + "/here.txt", false},
        {"credentials in the URL", "ftp://ftpuser:" + server->Password() + "x@127.0.0.1:" +
                                       std::to_string(server->Port()) + "/missing.txt", false},
        {"another scheme", "file:///etc/hostname", false},
        {"control characters and bad UTF-8 in the URL", server->Url("a\nb\xFF.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so the wrong password does not reach the cases after it.
        FtpOptions used = options;
        if (c.wrongPassword) used.password = "notthepasswd";
        auto bytes = FtpTransfer::Download(c.url, used);
        ASSERT_FALSE(bytes);
        // The case with credentials in the URL uses the real password with an x added, so this
        // check also catches an error text that repeats the URL unchanged.
        EXPECT_THAT(bytes.Error(), Not(HasSubstr(server->Password())));
        EXPECT_THAT(bytes.Error(), HasSubstr("failed"));
        // One case has a line feed in its URL, which would split the message in two if it were
        // copied as it stands.
        EXPECT_EQ(bytes.Error().find('\n'), std::string::npos) << "a URL cannot break the log line";
        const std::string data = "abc";
        // With the wrong password the upload goes to the real file, so the login is what has to
        // stop it. The other cases use a refused port and cannot touch the server's files.
        auto sent = FtpTransfer::Upload(c.wrongPassword ? c.url : "ftp://127.0.0.1:" +
                                                                      std::to_string(FtpServer::RefusedPort()) + "/x",
                                        {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, used);
        EXPECT_FALSE(sent);
    }
    // Shows that the upload of "abc" with the wrong password changed nothing.
    EXPECT_EQ(ReadAll(root / "here.txt"), "x");
}

TEST(FtpHttpUploadTest, PostsTheBytesToAnHttpUrl) {
    TempFolder folder;
    TestHttpServer http(folder.Path());
    // The length of 16 counts 5 letters, the zero byte, 7 characters and a 3-byte character.
    // Without it the string would end at the zero byte.
    const std::string report("crash\0report \xE4\xB8\xAD", 16);
    FtpOptions options;
    // An account is set on purpose, so that the check of the Authorization header has something to
    // find if it were sent.
    options.user = "ftpuser";
    options.password = "secretsecret";
    auto done = FtpTransfer::Upload(http.Url("/crash"), {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()},
                                    options);
    ASSERT_TRUE(done) << done.Error();
    auto request = http.LastRequest("/crash");
    // Stops the test if no request arrived, before the result is dereferenced.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->body, report);
    // The FTP account is not sent to an HTTP server.
    EXPECT_EQ(request->Header("Authorization"), "");

    // The server answers here, but with status 500, and that has to count as a failed upload.
    http.SetFault("/refused", Fault::Status(500));
    EXPECT_FALSE(FtpTransfer::Upload(http.Url("/refused"), {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()},
                                     options));
}

// A server that stops sending must not hold the calling thread for ever.
TEST(FtpHttpUploadTest, AStalledServerEndsAtTheTimeOut) {
    TempFolder folder;
    // The file does exist, so the stall set below is what keeps the download from finishing.
    std::ofstream(folder.Path() / "slow.bin") << std::string(1000, 'x');
    TestHttpServer http(folder.Path());
    http.SetFault("/slow.bin", Fault::Stall());
    FtpOptions options;
    // Fractions of a second are allowed, which keeps the test short.
    options.timeoutSeconds = 0.5;
    auto bytes = FtpTransfer::Download(http.Url("slow.bin"), options);
    ASSERT_FALSE(bytes);
    EXPECT_THAT(bytes.Error(), HasSubstr("timed out"));
}

}  // namespace
}  // namespace Vela::Testing
