// Every answer the phone side can send, through PlatformCallBack into real scripts: what each
// logs, line by line, what it stores and which "LoginCtrl" function it calls; and the answers
// that must change nothing.

#include <gmock/gmock.h>

#include <functional>
#include <ostream>

#include "SdkFixture.h"
#include "sdk/SDKData.h"

namespace Vela::Testing {
namespace {

using ::testing::ElementsAre;

// What an answer can change, as one comparable value.
struct Fields {
    // The starting values are true or non-empty, so an answer that wrongly clears or overwrites a
    // field shows up as a difference. A case that expects a flag to become true must first set it
    // to false.
    bool isInitSuccess = true;
    bool isLogin = true;
    std::string Token = "old-token", Account = "old-account", timestamp = "old-time", UseId = "old-user",
                GameId = "old-game", PartnerId = "old-partner", ChannelId = "old-channel", ServiceFlag = "old-flag";
    // The comparison covers all members, so a field that an answer should have left alone fails
    // the test as well.
    friend bool operator==(const Fields&, const Fields&) = default;
    // GoogleTest prints through this operator when a comparison fails; without it the message
    // would show raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Fields& f) {
        return out << "init=" << f.isInitSuccess << " login=" << f.isLogin << " token=" << f.Token
                   << " account=" << f.Account << " timestamp=" << f.timestamp << " user=" << f.UseId
                   << " game=" << f.GameId << " partner=" << f.PartnerId << " channel=" << f.ChannelId
                   << " flag=" << f.ServiceFlag;
    }
};

Fields Read(const SDKManager& m) {
    // The values fill Fields by position. After the two flags they are all strings, so a changed
    // order in Fields would still compile and mix up the values.
    return {m.isInitSuccess, m.isLogin,  m.Token,     m.Account,   m.timestamp,
            m.UseId,         m.GameId,   m.PartnerId, m.ChannelId, m.ServiceFlag};
}

// Must cover the same fields as Read; one left out here would carry its value over from the
// previous case.
void Write(SDKManager& m, const Fields& f) {
    m.isInitSuccess = f.isInitSuccess;
    m.isLogin = f.isLogin;
    m.Token = f.Token;
    m.Account = f.Account;
    m.timestamp = f.timestamp;
    m.UseId = f.UseId;
    m.GameId = f.GameId;
    m.PartnerId = f.PartnerId;
    m.ChannelId = f.ChannelId;
    m.ServiceFlag = f.ServiceFlag;
}

class PlatformCallBackTest : public SdkTest {
protected:
    PlatformCallBackTest() : SdkTest(ChannelSeven()) {}
    // Static because it supplies a base class argument, before this object exists. The value 7
    // differs both from the simulated SDK's usual channel type, 1, and from the "99" in the first
    // answer, so a "7" in ChannelId can only have come from the SDK.
    static Sdk::SimulatedSdkAnswers ChannelSeven() {
        Sdk::SimulatedSdkAnswers answers;
        answers.channelType = 7;
        return answers;
    }
};

TEST_F(PlatformCallBackTest, EachAnswerLogsStoresAndCallsItsScriptFunction) {
    // One answer with its starting state and its expected effects. The expected fields are the
    // starting ones with "change" applied, so a case states only the differences. An empty "call"
    // means that no "LoginCtrl" function may run.
    struct Case {
        std::string json;
        std::function<void(Fields&)> before;  // the state the answer meets, on top of Fields{}
        std::function<void(Fields&)> change;  // what the answer changes
        std::vector<std::string> lines;       // after "jsonData：" and the warning copy
        std::string call;
    };
    auto none = [](Fields&) {};
    // The offending code follows in quotes, and a missing code reads as an empty one. The case
    // 4294967299 is 2^32 + 3: cut down to 32 bits it would become 3 and pass for a successful
    // login, so it has to be refused as out of range.
    const std::string badCode = "E PlatformCallBack: code: expected a whole number from -2147483648 to 2147483647, got ";
    const std::vector<Case> cases = {
        {R"({"code":"1","game_id":"g1","partner_id":"p1","channel_id":"99"})",
         [](Fields& f) { f.isInitSuccess = false; },
         [](Fields& f) {
             f.isInitSuccess = true;
             f.GameId = "g1";
             f.PartnerId = "p1";
             // The answer's own channel_id, "99", is not used. The manager asks the SDK for its
             // channel type instead, which is why the ChannelType() line appears among the
             // expected log lines.
             f.ChannelId = "7";
         },
         {"W SDK初始化成功", "I SDKManager ChannelType()", "W ChannelType = 7"},
         "FunInitSuccess"},
        {R"({"code":"2"})", none, [](Fields& f) { f.isInitSuccess = false; }, {"W SDK初始化失败"}, "FunInitFailure"},
        {R"({"code":"3","userid":"u3","token":"tok3","account":"acc3"})", [](Fields& f) { f.isLogin = false; },
         [](Fields& f) {
             f.UseId = "u3";
             f.Token = "tok3";
             f.Account = "acc3";
             f.isLogin = true;
         },
         {"W 登录成功"},
         "FunLoginSuccess"},
        {R"({"code":"3","userid":"u4","token":"tok4","account":""})", [](Fields& f) { f.isLogin = false; },
         [](Fields& f) {
             f.UseId = "u4";
             f.Token = "tok4";
             // An empty account is replaced by the user id, and an extra warning with the
             // replacement is logged before the success line.
             f.Account = "u4";
             f.isLogin = true;
         },
         {"W 登录成功 Account ==  || Account.Equals(string.Empty) Account = u4", "W 登录成功"},
         "FunLoginSuccess"},
        {R"({"code":"3","userid":"u5","token":null})", [](Fields& f) { f.isLogin = false; },
         [](Fields& f) {
             f.UseId = "u5";
             // A null token reads as an empty string and replaces the old one. The account is
             // missing here, which is treated like an empty account, so the user id stands in for
             // it.
             f.Token = "";
             f.Account = "u5";
             f.isLogin = true;
         },
         {"W 登录成功 Account ==  || Account.Equals(string.Empty) Account = u5", "W 登录成功"},
         "FunLoginSuccess"},
        {R"({"code":"4"})", none, none, {"W 登录失败"}, "FunLoginFailure"},
        {R"({"code":"5","userid":"u6","token":"tok6","account":"acc6"})", none,
         [](Fields& f) {
             f.UseId = "u6";
             f.Token = "tok6";
             f.Account = "acc6";
             f.ChannelId = "7";
             // A switched account is stored but not logged in: the flag goes from true to false
             // although the answer brings a token.
             f.isLogin = false;
         },
         {"W 切换账号成功", "I SDKManager ChannelType()"},
         "FunSwitchAccountSuccess"},
        {R"({"code":"6"})", none, none, {"W 切换账号失败"}, "FunSwitchAccountFailure"},
        {R"({"code":"7"})", none, [](Fields& f) { f.isLogin = false; }, {"W 退出登录成功"}, "FunLoginOut"},
        {R"({"code":"8"})", none, none, {"W 退出登录失败"}, ""},
        {R"({"code":"9"})", none, none, {"W 支付成功"}, ""},
        {R"({"code":"10"})", none, none, {"W 支付失败"}, ""},
        {R"({"code":"14","serviceFlag":"1"})", none, [](Fields& f) { f.ServiceFlag = "1"; }, {}, "FunServiceflag"},
        // Codes the table does not know, and codes that are not decimal numbers.
        {R"({"code":"11"})", none, none, {}, ""},
        {R"({"code":"0"})", none, none, {}, ""},
        {R"({"code":"-3"})", none, none, {}, ""},
        // Leading zeros are still a decimal number; the missing members read as empty.
        {R"({"code":"03"})", [](Fields& f) { f.isLogin = false; },
         [](Fields& f) {
             // The user id is empty too, so the replacement for the account is itself empty and
             // the log line ends after the equals sign. The login still counts as successful.
             f.UseId = f.Token = f.Account = "";
             f.isLogin = true;
         },
         {"W 登录成功 Account ==  || Account.Equals(string.Empty) Account = ", "W 登录成功"},
         "FunLoginSuccess"},
        {R"({"code":"3.0","userid":"u"})", none, none, {badCode + "\"3.0\""}, ""},
        {R"({"code":"+3","userid":"u"})", none, none, {badCode + "\"+3\""}, ""},
        {R"({"code":" 3","userid":"u"})", none, none, {badCode + "\" 3\""}, ""},
        {R"({"code":"0x3"})", none, none, {badCode + "\"0x3\""}, ""},
        {R"({"code":"4294967299"})", none, none, {badCode + "\"4294967299\""}, ""},
        {R"({"code":""})", none, none, {badCode + "\"\""}, ""},
        {R"({"userid":"u"})", none, none, {badCode + "\"\""}, ""},
        // Answers that do not decode.
        {R"({"code":3})", none, none, {"E PlatformCallBack: the answer is not an SDK answer: member \"code\" is not a string"}, ""},
        {R"({"code":"3","userid":["u"]})", none, none,
         {"E PlatformCallBack: the answer is not an SDK answer: member \"userid\" is not a string"}, ""},
        {R"({"code":"3")", none, none, {"E PlatformCallBack: the answer is not an SDK answer: not a JSON object"}, ""},
        {R"(["code","3"])", none, none, {"E PlatformCallBack: the answer is not an SDK answer: not a JSON object"}, ""},
        {"null", none, none, {"E PlatformCallBack: the answer is not an SDK answer: not a JSON object"}, ""},
    };
    for (const Case& c : cases) {
        Fields before;
        c.before(before);
        // All cases run on the same manager. Writing the full state and emptying the call list
        // keeps a case from depending on the ones before it.
        Write(*sdk, before);
        ForgetLoginCtrlCalls();
        Fields expected = before;
        c.change(expected);

        // The capture starts after the setup, so it holds just what the answer logs.
        Engine::LogCapture log;
        sdk->PlatformCallBack(c.json);

        // The answer is logged twice before it is handled, once as info with a prefix and once as
        // a bare warning, both with the token hidden. Answers that fail to decode are logged this
        // way too.
        std::vector<std::string> lines = {"I jsonData：" + SDKData::WithoutToken(c.json), "W " + SDKData::WithoutToken(c.json)};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The whole list is compared, so an extra line, a missing line or a different order fails.
        EXPECT_EQ(SdkTest::Lines(log), lines) << c.json;
        EXPECT_EQ(Read(*sdk), expected) << c.json;
        EXPECT_EQ(LoginCtrlCalls(), c.call) << c.json;
    }
}

// The token is a login credential: the log shows the answer with its value hidden, everything
// else as it came.
TEST_F(PlatformCallBackTest, TheLoggedAnswerHidesTheLoginToken) {
    Engine::LogCapture log;
    // The token contains an escaped quote. The masking has to step over it to find the real end of
    // the value; stopping there would leave the rest of the token in the log. The spacing around
    // the keys must survive as it came.
    sdk->PlatformCallBack(R"({"code":"3", "userid":"u1","token" : "s3cr\"et","account":"a1"})");
    EXPECT_THAT(SdkTest::Lines(log),
                ElementsAre(R"(I jsonData：{"code":"3", "userid":"u1","token" : "***","account":"a1"})",
                            R"(W {"code":"3", "userid":"u1","token" : "***","account":"a1"})", "W 登录成功"));
    // Masking affects the logged copy alone: the manager stores the full token with the escape
    // resolved.
    EXPECT_EQ(sdk->Token, "s3cr\"et");
}

TEST(SDKDataTest, WithoutTokenHidesEveryTopLevelTokenAndNothingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"token":"abc"})", R"({"token":"***"})"},
        {R"({"token":""})", R"({"token":""})"},
        {R"({"\u0074oken":"abc"})", R"({"\u0074oken":"***"})"},
        {R"({"token":"a","token":"b"})", R"({"token":"***","token":"***"})"},
        {R"({"userid":"token","x":{"token":"inner"}})", R"({"userid":"token","x":{"token":"inner"}})"},
        {R"({"account":"\"token\":\"x\"","token":"y"})", R"({"account":"\"token\":\"x\"","token":"***"})"},
        {R"({"token":"cut sh)", R"({"token":"***)"},
        {R"({"token":12})", R"({"token":12})"},
        {"", ""},
        {"{\"token", "{\"token"},
    };
    for (const auto& [json, shown] : cases) EXPECT_EQ(SDKData::WithoutToken(json), shown) << json;
}

TEST_F(PlatformCallBackTest, AnEmptyAnswerIsAnErrorAndChangesNothing) {
    Fields before;
    // Loads the non-default values, so that an accidental reset to empty fields would be noticed.
    Write(*sdk, before);
    Engine::LogCapture log;
    sdk->PlatformCallBack("");
    EXPECT_THAT(SdkTest::Lines(log), ElementsAre("I jsonData：", "E PlatformCallBackJsonData为空"));
    EXPECT_EQ(Read(*sdk), before);
    EXPECT_EQ(LoginCtrlCalls(), "");
}

// Outside text reaches the log escaped and bounded: it cannot forge a line or flood the log.
TEST_F(PlatformCallBackTest, ControlCharactersAndBadBytesAreEscapedInTheLog) {
    // An empty "shown" means that the first line's text is not compared, just its length.
    struct Case {
        std::string json;
        std::string shown;
        std::string error;
    };
    // The first two inputs hold a raw line break after the object and a byte that is not valid
    // UTF-8. The last is one byte over the limit, 65537 spaces, and is refused for its size before
    // its content matters.
    const Case cases[] = {
        {"{\"code\":\"9\"}\nforged", "{\"code\":\"9\"}\\nforged", "not a JSON object"},
        {"{\"code\":\"9\",\"userid\":\"\xff\"}", "{\"code\":\"9\",\"userid\":\"\\xff\"}", "not a JSON object"},
        {std::string(SDKData::kMaxAnswerBytes + 1, ' '), "", "larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        sdk->PlatformCallBack(c.json);
        const auto lines = SdkTest::Lines(log);
        // The two copies of the answer and the error. An unescaped line break would not change
        // this count, which is why the text of the first line is compared too.
        ASSERT_EQ(lines.size(), 3u);
        if (!c.shown.empty()) {
            EXPECT_EQ(lines[0], "I jsonData：" + c.shown);
        }
        // Even the 65537 byte answer must give a line of at most 4200 bytes, prefix included.
        EXPECT_LE(lines[0].size(), 4200u);
        EXPECT_EQ(lines[2], "E PlatformCallBack: the answer is not an SDK answer: " + c.error);
        EXPECT_EQ(LoginCtrlCalls(), "");
    }
    Engine::LogCapture log;
    // Here the control character arrives as a valid JSON escape, so the answer decodes and the
    // character becomes part of the user id. The log has to escape decoded values as well as the
    // raw answer.
    sdk->PlatformCallBack("{\"code\":\"3\",\"userid\":\"u\\u001b[2J\"}");
    // Index 2 is the first line after the two copies of the answer, the one that reports the
    // replaced account.
    EXPECT_THAT(SdkTest::Lines(log)[2], "W 登录成功 Account ==  || Account.Equals(string.Empty) Account = u\\x1b[2J");
    // The stored value keeps the real control character; escaping is for the log.
    EXPECT_EQ(sdk->Account, "u\x1b[2J");
}

}  // namespace
}  // namespace Vela::Testing
