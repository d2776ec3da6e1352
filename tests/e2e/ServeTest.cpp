// `vela serve DIR` as a developer runs it: files of the folder over HTTP, nothing outside it
// (however the path is spelled, symbolic links included), and its command-line errors.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "RunVela.h"
#include "TempFolder.h"
#include "VelaProcess.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One raw request (the path exactly as written, as a hostile client would send it) and the whole answer.
std::string Request(int port, const std::string& requestLine, const std::string& headers = "") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect gives a marker text instead of a test failure, so the end of the first test
    // can compare against it once the server is gone.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    // `Connection: close` matters: the loop below reads until the stream ends, and a connection
    // kept open would leave it waiting. Text in `headers` must end each line with CR LF, because
    // the blank line that closes the head follows it directly.
    const std::string request = requestLine + "\r\nHost: localhost\r\nConnection: close\r\n" + headers + "\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

// Takes what follows the last colon, since the scheme has a colon too: a URL ending in ":8080"
// gives 8080. atoi stops at the first non-digit, so a trailing slash does no harm. Without a colon
// the result is 0, which the first test rejects.
int PortOf(const std::string& url) {
    const std::size_t colon = url.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

TEST(ServeTest, ServesTheFolderAndRefusesEveryPathThatLeavesIt) {
    TempFolder folder;
    // The root is a subfolder, so that secret.txt can lie one level above it, where a single ".."
    // would reach it.
    const std::filesystem::path root = folder / "server";
    std::filesystem::create_directories(root / "DEMOCHANNEL0001/Android/assetbundles");
    // The stream is a temporary, closed at the end of the statement, so the bytes are written
    // before the server starts. The range and HEAD checks below count on this content being 7
    // bytes long.
    std::ofstream(root / "DEMOCHANNEL0001/Android/assetbundles/ver.txt") << "1.0.0.2";
    std::ofstream(folder / "secret.txt") << "outside";
    // Two ways out without any dots in the request: a link straight to the secret file, and a link
    // to the folder that holds it.
    std::filesystem::create_symlink(folder / "secret.txt", root / "out.txt");
    std::filesystem::create_directory_symlink(folder.Path(), root / "up");

    // Port 0 lets the system pick a free port, so tests can run side by side; the printed URL is
    // how the test learns which one it got.
    VelaProcess serve({"serve", root.string(), "--port", "0", "--quiet"}, VelaProcess::Read::Stdout);
    const std::optional<std::string> url = serve.ReadLine();
    ASSERT_TRUE(url) << "no URL printed";
    EXPECT_THAT(*url, StartsWith("http://127.0.0.1:"));
    const int port = PortOf(*url);
    ASSERT_GT(port, 0) << *url;

    struct Case {
        std::string requestLine;
        std::string status;
    };
    // `status` is a prefix of the answer: "40" accepts 400, 403 or 404 and "4" accepts any 4xx,
    // while a full code must match exactly. "%2e%2e" decodes to "..", so the fourth case goes down
    // one folder and up two, ending beside the root.
    const Case cases[] = {
        {"GET /DEMOCHANNEL0001/Android/assetbundles/ver.txt HTTP/1.1", "HTTP/1.1 200"},
        {"GET /../secret.txt HTTP/1.1", "HTTP/1.1 40"},
        {"GET /%2e%2e/secret.txt HTTP/1.1", "HTTP/1.1 40"},
        {"GET /DEMOCHANNEL0001/%2E%2E/%2e%2e/secret.txt HTTP/1.1", "HTTP/1.1 40"},
        {"GET /..%2fsecret.txt HTTP/1.1", "HTTP/1.1 40"},
        {"GET /out.txt HTTP/1.1", "HTTP/1.1 403"},
        {"GET /up/secret.txt HTTP/1.1", "HTTP/1.1 403"},
        {"GET /%00 HTTP/1.1", "HTTP/1.1 400"},
        {"GET /..\\secret.txt HTTP/1.1", "HTTP/1.1 40"},
        {"GET /DEMOCHANNEL0001 HTTP/1.1", "HTTP/1.1 404"},
        {"GET /missing.txt HTTP/1.1", "HTTP/1.1 404"},
        {"GET /" + std::string(6000, 'a') + " HTTP/1.1", "HTTP/1.1 4"},
    };
    for (const Case& c : cases) {
        const std::string answer = Request(port, c.requestLine);
        EXPECT_THAT(answer, StartsWith(c.status)) << c.requestLine.substr(0, 80) << "\n" << answer.substr(0, 200);
        // The status alone would not show a leak in the body; "outside" is the content of
        // secret.txt.
        EXPECT_THAT(answer, ::testing::Not(HasSubstr("outside"))) << c.requestLine.substr(0, 80);
    }
    EXPECT_THAT(Request(port, "GET /DEMOCHANNEL0001/Android/assetbundles/ver.txt HTTP/1.1"), HasSubstr("\r\n\r\n1.0.0.2"));
    const std::string range = Request(port, "GET /DEMOCHANNEL0001/Android/assetbundles/ver.txt HTTP/1.1", "Range: bytes=2-4\r\n");
    EXPECT_THAT(range, StartsWith("HTTP/1.1 206"));
    EXPECT_THAT(range, HasSubstr("\r\n\r\n0.0"));
    const std::string head = Request(port, "HEAD /DEMOCHANNEL0001/Android/assetbundles/ver.txt HTTP/1.1");
    EXPECT_THAT(head, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(head, HasSubstr("Content-Length: 7"));
    // The zero length tells the server that no body follows, so it need not wait for one.
    EXPECT_THAT(Request(port, "POST /DEMOCHANNEL0001/Android/assetbundles/ver.txt HTTP/1.1", "Content-Length: 0\r\n"),
                StartsWith("HTTP/1.1 4"));

    // Exit code 0 shows that the program handled the signal and ended in order; dying from SIGTERM
    // would make Wait return 128 + 15 = 143.
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.Wait(), 0);
    EXPECT_EQ(Request(port, "GET / HTTP/1.1"), "<no connection>") << "stopped";
}

// The cases expect 2 for a command line that is itself wrong and 1 for a well-formed one that
// cannot be carried out.
TEST(ServeTest, CommandLineErrorsAreClearWithTheirExitCodes) {
    TempFolder folder;
    std::ofstream(folder / "file.txt") << "x";
    // A port this test holds, so `serve` finds it taken.
    VelaProcess holder({"serve", folder.Path().string(), "--port", "0", "--quiet"}, VelaProcess::Read::Stdout);
    // Reading the URL first ensures that `holder` has its port before the cases run. It keeps the
    // port until its destructor kills it at the end of the test.
    const std::optional<std::string> url = holder.ReadLine();
    ASSERT_TRUE(url);
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // RunVela returns only when the program ends, so every case must be one that `serve` refuses.
    // 65536 is one past the largest port, and the last host lies in a range reserved for
    // documentation, which no local interface should have.
    const Case cases[] = {
        {"serve", 2, "DIR is required"},
        {"serve " + Quote(folder / "missing"), 1, "does not exist"},
        {"serve " + Quote(folder / "file.txt"), 1, "is a file, not a folder"},
        {"serve . --port 65536", 2, "--port"},
        {"serve . --port -1", 2, "--port"},
        {"serve . --port 0x10", 2, "--port"},
        {"serve . --limit-rate 0", 2, "--limit-rate"},
        {"serve . --limit-rate 5g", 2, "--limit-rate"},
        {"serve . --bogus", 2, "unknown option"},
        {"serve " + Quote(folder.Path()) + " --port " + std::to_string(PortOf(*url)), 1, "cannot listen"},
        {"serve " + Quote(folder.Path()) + " --host 192.0.2.1 --port 0", 1, "cannot listen"},
    };
    for (const Case& c : cases) {
        RunResult run = RunVela(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
    }
    RunResult help = RunVela("serve --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"DIR", "--host", "--port", "--limit-rate", "--quiet", "nginx"})
        EXPECT_THAT(help.output, HasSubstr(text));
}

}  // namespace
}  // namespace Vela::Testing
