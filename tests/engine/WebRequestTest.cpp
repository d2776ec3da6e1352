// Web requests against a real local server: engine requests polled per frame and awaited by
// tasks, blocking fetches, limits, faults, and cancellation with the owner.

#include <gmock/gmock.h>

#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/core/Component.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/web/CurlSupport.h"
#include "engine/web/WebRequests.h"
#include "support/TestHttpServer.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using Vela::Testing::Fault;

class WebRequestTest : public EngineTest {
protected:
    WebRequestTest() : server(root.Path()) {
        Write("hello.txt", "hello, world\n");
        Write("big.bin", Pattern(100'000));
        for (const char* name : {"reset.bin", "short.bin", "stall.bin"}) Write(name, Pattern(100'000));
    }
    static std::string Pattern(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // Frames until the request is done, waiting for network activity between them.
    void Pump(const std::shared_ptr<WebRequest>& request, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !request->IsDone(); ++i) {
            engine->Web().WaitForActivity(std::chrono::milliseconds(20));
            engine->Step();
        }
        ASSERT_TRUE(request->IsDone()) << "the request did not end";
    }
    // Frames until the server has `count` requests of `path`.
    void PumpUntilServerHas(const std::string& path, int count = 1) {
        for (int i = 0; i < 3000 && server.RequestCount(path) < count; ++i) {
            engine->Web().WaitForActivity(std::chrono::milliseconds(20));
            engine->Step();
        }
        ASSERT_GE(server.RequestCount(path), count);
    }
    std::shared_ptr<WebRequest> Run(WebRequestSpec spec) {
        auto request = engine->Web().Send(std::move(spec));
        Pump(request);
        return request;
    }

    Vela::Testing::TempFolder root;
    Vela::Testing::TestHttpServer server;
};

TEST_F(WebRequestTest, GetsFilesOverHttpAndFromDisk) {
    auto http = Run(WebRequestSpec::Get(server.Url("hello.txt")));
    ASSERT_TRUE(http->Succeeded()) << http->Error();
    EXPECT_EQ(http->Status(), 200);
    EXPECT_EQ(http->Text(), "hello, world\n");
    EXPECT_EQ(http->Response().Header("content-length"), "13");
    EXPECT_EQ(http->BytesReceived(), 13);
    EXPECT_EQ(http->TotalBytes(), 13);
    EXPECT_EQ(http->Progress(), 1.0f);

    auto file = Run(WebRequestSpec::Get("file://" + (root / "big.bin").string()));
    ASSERT_TRUE(file->Succeeded()) << file->Error();
    EXPECT_EQ(file->Text(), Pattern(100'000));
}

TEST_F(WebRequestTest, FailuresNameTheUrlAndTheStatus) {
    server.SetFault("/gone.txt", Fault::Status(404));
    server.SetFault("/broken.txt", Fault::Status(500));
    struct Case {
        std::string url;
        std::string inError;
    } cases[] = {
        {server.Url("gone.txt"), "HTTP status 404 (Not Found)"},
        {server.Url("broken.txt"), "HTTP status 500"},
        {server.Url("missing.txt"), "404"},
        {"file://" + (root / "none.txt").string(), "none.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = Run(WebRequestSpec::Get(c.url));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_THAT(request->Error(),
                    AllOf(HasSubstr("GET \"" + c.url + "\" failed: "), HasSubstr(c.inError)));
    }
    // The answer of an error status is kept for callers that read it.
    auto gone = Run(WebRequestSpec::Get(server.Url("gone.txt")));
    EXPECT_EQ(gone->Status(), 404);
    EXPECT_EQ(gone->Text(), "status 404\n");
}

TEST(FailureTextTest, TheHttpStatusIsReadFromTheReasonNotFromTheUrl) {
    const struct {
        std::string text;
        long status;
    } cases[] = {
        {TransferFailure("GET", "http://127.0.0.1:40412/a.bin",
                         HttpStatusReason(500, "Internal Server Error")),
         500},
        {TransferFailure("GET", "http://host/icon_404.png", HttpStatusReason(503, "")), 503},
        {TransferFailure("GET", "http://host/a.bin", HttpStatusReason(404, "Not Found")), 404},
        {TransferFailure("GET", "http://host/a.bin", HttpStatusReason(404, "")), 404},
        {TransferFailure("GET", "http://host:40404/a.bin", "Couldn't connect to server"), 0},
        {TransferFailure("GET", "http://host/\" failed: HTTP status 404", "timed out"), 0},
        {"HTTP status 404", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureHttpStatus(c.text), c.status) << c.text;
}

TEST_F(WebRequestTest, TheReasonOfAFailureTextLeavesTheUrlOut) {
    const struct {
        std::string url, text, reason;
    } cases[] = {
        {"http://h/a failed: x",
         TransferFailure("GET", "http://h/a failed: x", "HTTP status 404 (Not Found)"),
         "HTTP status 404 (Not Found)"},
        {"http://h/\"q\" failed: ", TransferFailure("GET", "http://h/\"q\" failed: ", "no data for 15000 ms"),
         "no data for 15000 ms"},
        {"http://h/a", TransferFailure("GET", "http://h/other", "no data"),
         TransferFailure("GET", "http://h/other", "no data")},
        {"http://h/a", "not a failure text", "not a failure text"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureReason(c.text, "GET", c.url), c.reason) << c.text;
}

TEST_F(WebRequestTest, FollowsAtMostThreeRedirections) {
    server.SetFault("/three", Fault::Redirects(3, "/hello.txt"));
    server.SetFault("/four", Fault::Redirects(4, "/hello.txt"));
    auto three = Run(WebRequestSpec::Get(server.Url("three")));
    ASSERT_TRUE(three->Succeeded()) << three->Error();
    EXPECT_EQ(three->Text(), "hello, world\n");
    EXPECT_EQ(server.RequestCount("/three"), 3);

    auto four = Run(WebRequestSpec::Get(server.Url("four")));
    EXPECT_FALSE(four->Succeeded());
    EXPECT_THAT(four->Error(), HasSubstr("redirect"));
    EXPECT_EQ(server.RequestCount("/hello.txt"), 1) << "the fourth redirection is not followed";
}

TEST_F(WebRequestTest, BrokenTransfersFail) {
    server.SetFault("/reset.bin", Fault::ResetMidBody());
    server.SetFault("/short.bin", Fault::ShortBody());
    server.SetFault("/stall.bin", Fault::Stall());
    WebRequestOptions quickStall;
    quickStall.stallTimeoutSeconds = 0.3;
    struct Case {
        std::string path;
        std::string inError;
    } cases[] = {
        {"reset.bin", "failed: Recv failure: Connection reset by peer"},
        {"short.bin", "failed: transfer closed with 50000 bytes remaining"},
        {"stall.bin", "failed: no data for 300 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Run(WebRequestSpec::Get(server.Url(c.path), quickStall));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_THAT(request->Error(), HasSubstr(c.inError));
        EXPECT_LT(request->BytesReceived(), 100'000);
    }
}

TEST_F(WebRequestTest, AWholeRequestTimeOutEndsATransferThatKeepsTrickling) {
    // Bytes keep coming, so only the time-out of the whole request can end it.
    server.SetFault("/big.bin", Fault::Trickle(100, std::chrono::milliseconds(20)));
    WebRequestOptions bounded;
    bounded.timeoutSeconds = 0.3;
    auto request = Run(WebRequestSpec::Get(server.Url("big.bin"), bounded));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_THAT(request->Error(), HasSubstr("failed: Operation timed out after"));
    EXPECT_GT(request->BytesReceived(), 0);
    EXPECT_LT(request->BytesReceived(), 100'000);
}

TEST_F(WebRequestTest, BodiesBeyondTheBoundFail) {
    WebRequestOptions small;
    small.maxBodyBytes = 1000;
    auto announced = Run(WebRequestSpec::Get(server.Url("big.bin"), small));
    EXPECT_FALSE(announced->Succeeded());
    EXPECT_THAT(announced->Error(), HasSubstr("announces 100000 bytes, more than the 1000 allowed"));
    auto file = Run(WebRequestSpec::Get("file://" + (root / "big.bin").string(), small));
    EXPECT_FALSE(file->Succeeded());
    EXPECT_THAT(file->Error(), HasSubstr("1000"));
    small.maxBodyBytes = 13;
    EXPECT_TRUE(Run(WebRequestSpec::Get(server.Url("hello.txt"), small))->Succeeded()) << "exactly the bound";
}

TEST_F(WebRequestTest, PostsABodyWithItsType) {
    auto request =
        Run(WebRequestSpec::Post(server.Url("echo"), "name=a&b=1", "application/x-www-form-urlencoded"));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Text(), "name=a&b=1");
    auto seen = server.LastRequest("/echo");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, RefusesHeadersThatWouldSplitTheRequest) {
    WebRequestSpec spec = WebRequestSpec::Get(server.Url("hello.txt"));
    spec.headers.emplace_back("X-Token", "a\r\nX-Evil: 1");
    auto request = engine->Web().Send(spec);
    EXPECT_TRUE(request->IsDone());
    EXPECT_THAT(request->Error(), HasSubstr("not a single line"));
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(WebRequestTest, ErrorTextsLeaveCredentialsOut) {
    auto request = Run(WebRequestSpec::Get("ftp://player:s3cret@127.0.0.1:1/x.txt"));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_THAT(request->Error(), AllOf(HasSubstr("ftp://***@127.0.0.1:1/x.txt"), Not(HasSubstr("s3cret"))));
}

TEST_F(WebRequestTest, ReportsProgressWhileTheBodyArrives) {
    server.SetFault("/big.bin", Fault::Trickle(20'000, std::chrono::milliseconds(5)));
    auto request = engine->Web().Get(server.Url("big.bin"));
    std::vector<std::int64_t> seen;
    for (int i = 0; i < 3000 && !request->IsDone(); ++i) {
        engine->Web().WaitForActivity(std::chrono::milliseconds(20));
        engine->Step();
        seen.push_back(request->BytesReceived());
    }
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](std::int64_t n) { return n > 0 && n < 100'000; }))
        << "a part of the body was seen before the end";
    EXPECT_EQ(request->TotalBytes(), 100'000);
}

// Awaits a request, then notes where it resumed and what it got.
Task AwaitText(std::shared_ptr<WebRequest> request, std::vector<std::string>& notes) {
    co_await request;
    notes.push_back(std::string(IsMainThread() ? "main: " : "other: ") + request->Text());
}

TEST_F(WebRequestTest, TasksAwaitRequestsAndCallbacksRunOnTheMainThread) {
    auto host = SceneObject::Create("Host");
    auto recorder = host->AddComponent<Recorder>();
    std::vector<std::string> notes;
    auto request = engine->Web().Get(server.Url("hello.txt"), recorder);
    request->OnCompleted([&](AsyncOperation&) {
        notes.push_back(IsMainThread() ? "callback on main" : "callback elsewhere");
    });
    recorder->StartTask(AwaitText(request, notes));
    Pump(request);
    EXPECT_THAT(notes, ::testing::ElementsAre("callback on main", "main: hello, world\n"))
        << "a request done in a frame resumes its task in that frame's task phase";
}

TEST_F(WebRequestTest, DestroyingTheOwnerCancelsTheRequest) {
    server.SetFault("/held.txt", Fault::Hold());
    auto host = SceneObject::Create("Host");
    auto recorder = host->AddComponent<Recorder>();
    std::vector<std::string> notes;
    auto request = engine->Web().Get(server.Url("held.txt"), recorder);
    recorder->StartTask(AwaitText(request, notes));
    PumpUntilServerHas("/held.txt");
    engine->Destroy(host);
    engine->StepFrames(2);
    EXPECT_TRUE(request->Cancelled());
    EXPECT_EQ(engine->Web().Running(), 0u);
    EXPECT_TRUE(notes.empty()) << "the task ended with its host";
}

TEST_F(WebRequestTest, AbortAndEngineShutdownCancel) {
    server.SetFault("/held.txt", Fault::Hold());
    auto aborted = engine->Web().Get(server.Url("held.txt"));
    auto left = engine->Web().Get(server.Url("held.txt"));
    PumpUntilServerHas("/held.txt", 2);
    aborted->Abort();
    EXPECT_TRUE(aborted->Cancelled());
    EXPECT_FALSE(left->IsDone());
    engine.reset();
    EXPECT_TRUE(left->Cancelled());
}

TEST_F(WebRequestTest, FetchBlocksOnAnyThreadAndSpeaksHttp10WhenAsked) {
    WebRequestSpec spec = WebRequestSpec::Get(server.Url("hello.txt"));
    spec.options.httpVersion = HttpVersion::Http10;
    WebResponse response;
    std::thread([&] { response = WebRequest::Fetch(spec); }).join();
    ASSERT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.body, "hello, world\n");
    EXPECT_EQ(server.LastRequest("/hello.txt")->version, "HTTP/1.0");

    server.SetFault("/stall.bin", Fault::Stall());
    WebRequestOptions quickStall;
    quickStall.stallTimeoutSeconds = 0.3;
    EXPECT_THAT(WebRequest::Fetch(server.Url("stall.bin"), quickStall).error,
                HasSubstr("no data for 300 ms"));
    EXPECT_THAT(WebRequest::Fetch(server.Url("nothing")).error, HasSubstr("HTTP status 404"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
