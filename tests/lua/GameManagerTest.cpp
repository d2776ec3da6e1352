// The game services' HTTP calls from Lua against a real local server: the URLs and signatures
// that reach it, the form body of the word check, the answers handed to the script callbacks
// byte for byte, and each call's log line on error statuses, broken transfers, bounds and
// time-outs.

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>

#include "GameServicesFixture.h"
#include "engine/platform/NetworkInterfaces.h"
#include "engine/web/WebRequest.h"

namespace Vela::Testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

Reply Text(std::string body) {
    Reply reply;
    reply.body = std::move(body);
    reply.contentType = "text/plain";
    return reply;
}

TEST_F(GameServicesTest, SignedCallsAppendTheMd5OfTheSignTextToTheUrl) {
    server.SetHandler("/check", [](const RequestInfo&) { return Text("ok"); });
    StartServices();
    const std::string url = server.Url("check?uid=7&sign=");
    SetGlobal("U", url);
    const char* calls[] = {"LoginServerCheck", "DirtyCheck", "PayServerCheck", "UploadUserData"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const int before = server.RequestCount("/check");
        RunUntil(std::string("GM:") + call + "(U, 'abc', Record)",
                 [&] { return static_cast<int>(Got().size()) > before; });
        auto seen = server.LastRequest("/check");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method, "GET");
        EXPECT_EQ(seen->query, "uid=7&sign=900150983cd24fb0d6963f7d28e17f72");
    }
    EXPECT_THAT(Got(), ElementsAre("ok", "ok", "ok", "ok"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameServicesTest, UnsignedCallsRequestTheUrlAsGiven) {
    server.SetHandler("/chat", [](const RequestInfo&) { return Text("clean"); });
    server.SetHandler("/any", [](const RequestInfo&) { return Text("any"); });
    server.SetHandler("/", [](const RequestInfo&) { return Text("203.0.113.7"); });
    AppSettings settings;
    settings.ipEchoUrl = server.Url();
    UseSettings(settings);
    StartServices();
    SetGlobal("Chat", server.Url("chat?word=%E4%BD%A0"));
    SetGlobal("Any", server.Url("any?a=1"));
    RunUntil("GM:ChatCheck(Chat, Record)", [&] { return Got().size() == 1; });
    RunUntil("GM:HttpGetRequest(Any, Record)", [&] { return Got().size() == 2; });
    RunUntil("GM:GteUserIp(Record)", [&] { return Got().size() == 3; });
    EXPECT_THAT(Got(), ElementsAre("clean", "any", "203.0.113.7"));
    EXPECT_EQ(server.LastRequest("/chat")->query, "word=%E4%BD%A0");
    EXPECT_EQ(server.LastRequest("/any")->query, "a=1");
    EXPECT_EQ(server.RequestCount("/"), 1);
}

TEST_F(GameServicesTest, UploadUserDataPutsTheDeviceAddressIntoUrlAndSignature) {
    Engine::NetworkInterfaces::SetSource([] {
        return std::vector<Engine::InterfaceAddress>{{"rmnet0", Engine::AddressFamily::IPv4, "10.64.1.5"},
                                                     {"wlan0", Engine::AddressFamily::IPv6, "fe80::1"},
                                                     {"wlan0", Engine::AddressFamily::IPv4, "192.168.1.20"}};
    });
    server.SetHandler("/report", [](const RequestInfo&) { return Text("saved"); });
    StartServices();
    SetGlobal("U", server.Url("report?ip=IPAddress&again=IPAddress&sign="));
    RunUntil("GM:UploadUserData(U, 'uid=1&ip=IPAddress', Record)", [&] { return Got().size() == 1; });
    EXPECT_EQ(server.LastRequest("/report")->query,
              "ip=192.168.1.20&again=192.168.1.20&sign=" + Md5Of("uid=1&ip=192.168.1.20"));
    EXPECT_THAT(Got(), ElementsAre("saved"));
}

TEST_F(GameServicesTest, DirtyCheck2PostsTheTextAsOneFormFieldAfterAFrame) {
    StartServices();
    SetGlobal("U", server.Url("words"));
    SetGlobal("Content", "a&b=c 中文+%");
    ASSERT_TRUE(Run("GM:DirtyCheck2(U, Content, Record)")) << lastError;
    EXPECT_EQ(server.RequestCount("/words"), 0) << "the request waits for the next frame";
    engine->Step();
    // The POST blocks the frame that sends it, so the answer is there when it ends.
    ASSERT_EQ(server.RequestCount("/words"), 1);
    const std::string body = "content=a%26b%3Dc+%E4%B8%AD%E6%96%87%2B%25";
    auto seen = server.LastRequest("/words");
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, body);
    EXPECT_EQ(seen->Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen->Header("Content-Length"), std::to_string(body.size()));
    EXPECT_THAT(Got(), ElementsAre(body)) << "the test server echoes a POST";
}

TEST_F(GameServicesTest, DirtyCheck2FailsSilentlyAndAStalledServerOnlyHoldsItForTheTimeOut) {
    std::ofstream(served / "stall.txt") << std::string(2000, 's');
    server.SetFault("/gone", Fault::Status(404));
    server.SetFault("/stall.txt", Fault::Stall());
    AppSettings settings;
    settings.servicePostTimeoutSeconds = "0.3";
    UseSettings(settings);
    std::vector<double> timeouts;
    Qorvn::GameManager::requestSent = [&](const Engine::WebRequestSpec& spec) {
        timeouts.push_back(spec.options.timeoutSeconds);
    };
    StartServices();
    SetGlobal("Gone", server.Url("gone"));
    SetGlobal("Stall", server.Url("stall.txt"));
    ASSERT_TRUE(Run("GM:DirtyCheck2(Gone, 'x', Record) GM:DirtyCheck2(Stall, 'x', Record)")) << lastError;
    engine->StepFrames(3);
    EXPECT_EQ(server.RequestCount("/gone"), 1);
    EXPECT_EQ(server.RequestCount("/stall.txt"), 1);
    EXPECT_THAT(timeouts, ElementsAre(0.3, 0.3)) << "the blocking POST is bounded as a whole";
    EXPECT_THAT(Got(), IsEmpty());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameServicesTest, AnswersReachTheCallbackByteForByte) {
    const std::string answers[] = {std::string(), std::string("\xff\xfe\x00\x80 bad \xc3", 11), "中文 ok",
                                   std::string(300'000, 'x')};
    std::atomic<int> next{0};
    server.SetHandler("/raw", [&](const RequestInfo&) { return Text(answers[next++]); });
    StartServices();
    SetGlobal("U", server.Url("raw"));
    for (size_t i = 0; i < std::size(answers); ++i)
        RunUntil("GM:HttpGetRequest(U, Record)", [&] { return Got().size() == i + 1; });
    const auto got = Got();
    ASSERT_EQ(got.size(), std::size(answers));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], answers[i]) << "answer " << i;
    EXPECT_THAT(Errors(), IsEmpty());
}

struct FailingCall {
    const char* call;  // Lua, with U the URL
    const char* what;  // the log line's start
    bool signedUrl;    // the URL gets md5('abc')
    bool callsBackError;
};

const FailingCall kFailingCalls[] = {
    {"GM:LoginServerCheck(U, 'abc', Record)", "登录失败", true, false},
    {"GM:DirtyCheck(U, 'abc', Record)", "屏蔽字验证失败", true, false},
    {"GM:ChatCheck(U, Record)", "屏蔽字验证失败", false, false},
    {"GM:GteUserIp(Record)", "获取用户IP失败", false, false},
    {"GM:PayServerCheck(U, 'abc', Record)", "充值认证失败", true, false},
    {"GM:UploadUserData(U, 'abc', Record)", "上报数据失败", true, false},
    {"GM:HttpGetRequest(U, Record)", "Http 请求失败", false, true},
};

TEST_F(GameServicesTest, EveryCallLogsItsFailureAndSkipsTheCallback) {
    std::ofstream(served / "reset.bin") << std::string(2000, 'r');
    std::ofstream(served / "short.bin") << std::string(2000, 's');
    server.SetFault("/missing", Fault::Status(404));
    server.SetFault("/broken", Fault::Status(500));
    server.SetFault("/reset.bin", Fault::ResetMidBody());
    server.SetFault("/short.bin", Fault::ShortBody());
    const struct {
        const char* path;
        const char* reason;
    } faults[] = {
        {"missing", "HTTP status 404 (Not Found)"},
        {"broken", "HTTP status 500 (Internal Server Error)"},
        {"reset.bin", "Recv failure: Connection reset by peer"},
        {"short.bin", "transfer closed with 1000 bytes remaining to read"},
    };
    StartServices();
    for (const FailingCall& call : kFailingCalls) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(call.call) + " " + fault.path);
            // The signature follows the query, so the faulted path stays as it is.
            const std::string url = server.Url(std::string(fault.path) + "?sign=");
            AppSettings settings;
            settings.ipEchoUrl = url;
            UseSettings(settings);
            SetGlobal("U", url);
            Engine::LogCapture scoped;
            const int before = server.RequestCount(std::string("/") + fault.path);
            RunUntil(call.call, [&] { return server.RequestCount(std::string("/") + fault.path) > before; });
            Settle();
            const std::string requested = call.signedUrl ? url + Md5Of("abc") : url;
            EXPECT_THAT(scoped.Messages(Engine::LogLevel::Error),
                        ElementsAre(std::string(call.what) + "url:" + requested + ",err=" + fault.reason));
        }
    }
    const size_t errorCallbacks = std::size(faults);
    EXPECT_EQ(Got(), std::vector<std::string>(errorCallbacks, "error")) << "only HttpGetRequest calls back";
}

TEST_F(GameServicesTest, AnUnreachableHostIsLoggedAndOnlyTheGeneralGetCallsBack) {
    std::string url;
    {
        TestHttpServer gone(served.Path());
        url = gone.Url("x");
    }
    StartServices();
    SetGlobal("U", url);
    RunUntil("GM:LoginServerCheck(U, 'abc', Record) GM:HttpGetRequest(U, Record)",
             [&] { return Errors().size() == 2; });
    const auto errors = Errors();
    EXPECT_THAT(errors[0], AllOf(StartsWith("登录失败url:" + url + Md5Of("abc") + ",err="),
                                 EndsWith("Couldn't connect to server")));
    EXPECT_THAT(errors[1], AllOf(StartsWith("Http 请求失败url:" + url + ",err="),
                                 EndsWith("Couldn't connect to server")));
    EXPECT_THAT(Got(), ElementsAre("error"));
}

TEST_F(GameServicesTest, AUrlThatWouldBreakTheLogLineIsEscapedInIt) {
    StartServices();
    const std::string url = server.Url("a\nforged line\xff");
    SetGlobal("U", url);
    RunUntil("GM:HttpGetRequest(U, Record)", [&] { return !Got().empty(); });
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], StartsWith("Http 请求失败url:" + server.Url("a\\nforged line\\xff") + ",err="));
    EXPECT_EQ(Errors()[0].find('\n'), std::string::npos);
    EXPECT_THAT(Got(), ElementsAre("error"));
}

TEST_F(GameServicesTest, WithoutAnAddressEchoEndpointTheLookupFails) {
    StartServices();
    RunUntil("GM:GteUserIp(Record)", [&] { return !Errors().empty(); });
    EXPECT_THAT(Errors(), ElementsAre("获取用户IP失败url:,err=no URL"));
    EXPECT_THAT(Got(), IsEmpty());
}

TEST_F(GameServicesTest, ABodyAboveTheBoundIsAFailure) {
    server.SetHandler("/big", [](const RequestInfo&) { return Text(std::string(2000, 'b')); });
    server.SetHandler("/fits", [](const RequestInfo&) { return Text(std::string(1000, 'f')); });
    AppSettings settings;
    settings.serviceMaxBodyBytes = "1000";
    UseSettings(settings);
    StartServices();
    SetGlobal("Big", server.Url("big?sign="));
    SetGlobal("Fits", server.Url("fits"));
    RunUntil("GM:LoginServerCheck(Big, 'abc', Record)", [&] { return !Errors().empty(); });
    EXPECT_THAT(Errors(), ElementsAre("登录失败url:" + server.Url("big?sign=") + Md5Of("abc") +
                                      ",err=the answer announces 2000 bytes, more than the 1000 allowed"));
    RunUntil("GM:HttpGetRequest(Fits, Record)", [&] { return Got().size() == 1; });
    EXPECT_EQ(Got()[0].size(), 1000u) << "exactly the bound passes";
}

TEST_F(GameServicesTest, TheFifteenSecondTimeOutReachesThePaymentCheckAndTheReport) {
    std::vector<Engine::WebRequestSpec> sent;
    Qorvn::GameManager::requestSent = [&](const Engine::WebRequestSpec& spec) { sent.push_back(spec); };
    server.SetHandler("/s", [](const RequestInfo&) { return Text("ok"); });
    StartServices();
    SetGlobal("U", server.Url("s?sign="));
    RunUntil(
        "GM:PayServerCheck(U, 'a', Record) GM:UploadUserData(U, 'a', Record) GM:LoginServerCheck(U, 'a', "
        "Record)",
        [&] { return Got().size() == 3; });
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].options.timeoutSeconds, 15);
    EXPECT_EQ(sent[1].options.timeoutSeconds, 15);
    EXPECT_EQ(sent[2].options.timeoutSeconds, 0) << "no time-out of its own: the engine's defaults";
    const Engine::WebRequestOptions defaults;
    for (const auto& spec : sent) {
        EXPECT_EQ(spec.options.connectTimeoutSeconds, defaults.connectTimeoutSeconds);
        EXPECT_EQ(spec.options.stallTimeoutSeconds, defaults.stallTimeoutSeconds);
        EXPECT_EQ(spec.options.maxBodyBytes, 16u << 20);
    }
}

TEST_F(GameServicesTest, AStalledPaymentCheckEndsAtItsTimeOut) {
    std::ofstream(served / "pay.txt") << std::string(2000, 'p');
    server.SetFault("/pay.txt", Fault::Stall());
    Qorvn::GameManager::CheckTimeoutSeconds = 0.3;
    StartServices();
    SetGlobal("U", server.Url("pay.txt?sign="));
    RunUntil("GM:PayServerCheck(U, 'abc', Record)", [&] { return !Errors().empty(); });
    EXPECT_THAT(Errors()[0], StartsWith("充值认证失败url:" + server.Url("pay.txt?sign=") + Md5Of("abc") +
                                        ",err=Operation timed out after "));
    EXPECT_THAT(Got(), IsEmpty());
}

TEST_F(GameServicesTest, ScriptsReadAndWriteTheManagersValues) {
    StartServices();
    EXPECT_EQ(Eval("GM.IsLoadingSuccess"), "true");
    EXPECT_EQ(Eval("GameManager.Initialize"), "false");
    ASSERT_TRUE(Run("GM.IpConfig = '10.0.0.1:8000' GM.IsLoadingSuccess = false")) << lastError;
    EXPECT_EQ(game->IpConfig, "10.0.0.1:8000");
    EXPECT_FALSE(game->IsLoadingSuccess);
    EXPECT_EQ(Eval("GM.OnResourceInited"), "nil") << "the resource check's, not the scripts'";
}

TEST_F(GameServicesTest, WithoutACallbackOrAManagerNothingBreaks) {
    server.SetHandler("/s", [](const RequestInfo&) { return Text("ok"); });
    server.SetHandler("/slow", [](const RequestInfo&) { return Text("late"); });
    server.SetFault("/slow", Fault::Hold());
    StartServices();
    SetGlobal("U", server.Url("s?sign="));
    SetGlobal("Slow", server.Url("slow"));
    RunUntil("GM:LoginServerCheck(U, 'a', nil) GM:HttpGetRequest(Slow, Record)",
             [&] { return server.RequestCount("/s") == 1 && server.RequestCount("/slow") == 1; });
    Engine::Engine::Instance().Destroy(*game);
    server.Release("/slow");
    engine->StepFrames(5);
    EXPECT_THAT(Got(), IsEmpty()) << "the request ended with its manager";
    EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
}  // namespace Vela::Testing
