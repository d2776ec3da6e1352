// The game-service endpoints of `vela devserver --http-port`, asked over real HTTP as the client
// asks them: signatures made by hand here (the text the client signs), right and wrong.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "DevServerProcess.h"
#include "TempFolder.h"
#include "devserver/Signature.h"

namespace Vela::Testing {
namespace {

using DevServer::Md5Hex;

// /pay is signed with the pay key, the other signed endpoints with the sign key. The two differ so
// that the tests can show one is not accepted in place of the other.
constexpr const char* kSignKey = "sign-key-of-the-test";
constexpr const char* kPayKey = "pay-key-of-the-test";

// Whole seconds since 1970 in decimal, for the `time` parameter. Tests take it once and use the
// same string in the URL and the signed text, since a second ticking over between two calls would
// spoil the signature.
std::string Now() {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// A new server runs for each test, so the orders one test has paid are unknown to the next. `Get`
// turns transport errors and other statuses into a null value, which the callers catch with
// `is_object()` or by a code that does not match.
class GameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started()) << server.Log();
        ASSERT_NE(server.HttpPort(), 0);
    }

    // The answer's JSON, or a null value when the status is not 200.
    nlohmann::json Get(const std::string& target) {
        httplib::Client client("127.0.0.1", server.HttpPort());
        auto response = client.Get(target.c_str());
        if (!response || response->status != 200) return nullptr;
        // With exceptions off, a body that is not JSON gives a discarded value, which is no object
        // either, so the test fails with its own message instead of a thrown error.
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    // The sign key comes from the command line and the pay key from the environment, so both ways
    // of passing a key are in use.
    DevServerProcess server{"--port 0 --http-port 0 --sign-key " + std::string(kSignKey),
                            {"VELA_DEVSERVER_PAY_KEY=" + std::string(kPayKey)}};
};

TEST(SignatureTest, IsTheMd5OfTheSortedParametersAndTheKey) {
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The parameters are sorted by name, `sign` itself is left out, values stay unencoded ("a b"),
    // and the key goes last.
    EXPECT_EQ(DevServer::SignedText({{"time", "5"}, {"sign", "x"}, {"account", "a b"}}, "K"),
              "account=a b&time=5&key=K");
}

TEST_F(GameServicesTest, LoginCheckIssuesATokenOnlyForTheRightSignature) {
    const std::string time = Now();
    const std::string sign = Md5Hex("account=alice&time=" + time + "&key=" + kSignKey);
    std::string upper = sign;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string withToken = Md5Hex("account=alice&time=" + time + "&token=sdk-1&key=" + kSignKey);
    // The codes as these cases show them: 0 accepted, 1 the signature does not match, 2 a
    // parameter is missing, repeated or malformed, 3 the signature is right but the time is too
    // old. The case with time=1000 is signed correctly, so its 3 can come only from the time.
    const struct {
        std::string query;
        int code;
        std::string token = {};  // the store SDK's, confirmed as it is; without one a token is issued
    } cases[] = {
        {"account=alice&time=" + time + "&sign=" + sign, 0},
        {"account=alice&token=sdk-1&time=" + time + "&sign=" + withToken, 0, "sdk-1"},
        {"account=alice&token=sdk-1&time=" + time + "&sign=" + sign, 1},  // the token is signed too
        {"account=alice&token=sdk-1&token=sdk-2&time=" + time + "&sign=" + withToken, 2},
        {"account=alice&token=%07&time=" + time + "&sign=" + withToken, 2},
        {"account=alice&time=" + time + "&sign=" + upper, 0},
        {"sign=" + sign + "&time=" + time + "&account=alice", 0},  // any order in the URL
        {"account=alicf&time=" + time + "&sign=" + sign, 1},
        {"account=alice&time=" + time + "&sign=" + Md5Hex("account=alice&time=" + time + "&key=" + kPayKey),
         1},
        {"account=alice&time=" + time + "&sign=", 1},
        {"account=alice&time=" + time + "&extra=1&sign=" + sign, 1},  // every parameter is signed
        {"account=alice&time=" + time, 2},
        {"time=" + time + "&sign=" + sign, 2},
        {"account=alice&account=bob&time=" + time + "&sign=" + sign, 2},
        {"account=%01&time=" + time + "&sign=" + sign, 2},
        {"account=%ff&time=" + time + "&sign=" + sign, 2},
        {"account=alice&time=0x10&sign=" + sign, 2},
        {"account=alice&time=99999999999999999999&sign=" + sign, 2},
        {"account=alice&time=1000&sign=" + Md5Hex(std::string("account=alice&time=1000&key=") + kSignKey), 3},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = Get("/login?" + c.query);
        ASSERT_TRUE(answer.is_object()) << c.query;
        EXPECT_EQ(answer["code"], c.code) << c.query << " -> " << answer.dump();
        if (c.code == 0) {
            EXPECT_EQ(answer["account"], "alice");
            // An empty `token` in the case means that the server has to issue one, 64 characters
            // long. Otherwise the caller's own token must come back unchanged.
            if (c.token.empty())
                EXPECT_EQ(answer["token"].get<std::string>().size(), 64u);
            else
                EXPECT_EQ(answer["token"], c.token);
        } else {
            // A refused login must not hand out a token, whatever the reason.
            EXPECT_FALSE(answer.contains("token"));
        }
    }
    // Values are signed as they were before URL-encoding.
    const std::string spaced = Md5Hex("account=a b&c&time=" + time + "&key=" + kSignKey);
    // The "&" inside the account is plain in the signed text and %26 in the URL. The server must
    // split the query before decoding it, or "c" would become a parameter of its own.
    EXPECT_EQ(Get("/login?account=a%20b%26c&time=" + time + "&sign=" + spaced)["code"], 0);
}

TEST_F(GameServicesTest, PayCheckTakesThePayKeyAndEachOrderOnce) {
    const std::string time = Now();
    // The URL has `order` before `amount`, while the signed text has them sorted by name. The
    // server must therefore sort for itself rather than sign the query as it came.
    auto query = [&](const std::string& order, const std::string& amount, const std::string& key) {
        return "/pay?account=alice&order=" + order + "&amount=" + amount + "&time=" + time + "&sign=" +
               Md5Hex("account=alice&amount=" + amount + "&order=" + order + "&time=" + time + "&key=" + key);
    };
    // The order of the cases matters, because the server remembers accepted orders: A-1 passes
    // once and then gives 4. A-3 is refused three times with code 2 and still passes at the end,
    // so a refused request does not use up its order. The amounts 0 and 1000000001 lie outside the
    // range, and an order may hold neither a slash nor 65 characters.
    const struct {
        std::string target;
        int code;
    } cases[] = {
        {query("A-1", "600", kPayKey), 0},  {query("A-1", "600", kPayKey), 4},  // replayed
        {query("A-2", "600", kSignKey), 1}, {query("A-3", "0", kPayKey), 2},
        {query("A-3", "1e3", kPayKey), 2},  {query("A-3", "1000000001", kPayKey), 2},
        {query("A/3", "5", kPayKey), 2},    {query(std::string(65, 'o'), "5", kPayKey), 2},
        {query("A-3", "5", kPayKey), 0},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = Get(c.target);
        ASSERT_TRUE(answer.is_object()) << c.target;
        EXPECT_EQ(answer["code"], c.code) << c.target << " -> " << answer.dump();
    }
    // The amount comes back as a JSON number, not as the text that was sent.
    EXPECT_EQ(Get(query("B-1", "42", kPayKey))["amount"], 42);
}

TEST_F(GameServicesTest, WordFiltersStarBlockedWordsInEveryForm) {
    const std::string time = Now();
    // /dirty needs a signature over the decoded content; the /chat cases below send none.
    const std::string dirtySign = Md5Hex("content=you idiot&time=" + time + "&key=" + kSignKey);
    nlohmann::json answer = Get("/dirty?content=you%20idiot&time=" + time + "&sign=" + dirtySign);
    EXPECT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["clean"], false);
    // One star for each letter of the blocked word, with the rest of the text left as it was.
    EXPECT_EQ(answer["content"], "you *****");
    EXPECT_EQ(Get("/dirty?content=you%20idiot&time=" + time + "&sign=" + Md5Hex("x"))["code"], 1);

    // Matching ignores case, and stars count characters, not bytes: the two blocked Chinese
    // characters are six bytes in UTF-8 but give two stars. Invalid UTF-8, a line break and 4097
    // characters are refused with code 2.
    const struct {
        std::string content;  // URL-encoded
        int code;
        std::string filtered;
        bool clean;
    } cases[] = {
        {"hello", 0, "hello", true},
        {"", 0, "", true},
        {"IDIOT%20and%20Idiot", 0, "***** and *****", false},
        {"%E4%BD%A0%E6%98%AF%E7%AC%A8%E8%9B%8B", 0, "你是**", false},  // 你是笨蛋
        {"a%26b%3Dc%20damn", 0, "a&b=c ****", false},
        {"%ff%fe", 2, "", false},
        {"line%0Abreak", 2, "", false},
        {std::string(4097, 'a'), 2, "", false},
    };
    for (const auto& c : cases) {
        answer = Get("/chat?content=" + c.content);
        ASSERT_TRUE(answer.is_object()) << c.content;
        EXPECT_EQ(answer["code"], c.code) << c.content << " -> " << answer.dump();
        if (c.code == 0) {
            EXPECT_EQ(answer["content"], c.filtered) << c.content;
            EXPECT_EQ(answer["clean"], c.clean) << c.content;
        } else {
            // Refused text is not sent back, not even filtered.
            EXPECT_FALSE(answer.contains("content")) << c.content;
        }
    }
    // A missing parameter is an error, unlike the empty one above, which is accepted.
    EXPECT_EQ(Get("/chat")["code"], 2);
}

TEST_F(GameServicesTest, DirtyCheck2TakesTheFormField) {
    httplib::Client client("127.0.0.1", server.HttpPort());
    // As the client writes it: one field, "&" and "=" percent-encoded inside it.
    auto response = client.Post("/dirty2", "content=a%26b%3Dc+idiot", "application/x-www-form-urlencoded");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    nlohmann::json answer = nlohmann::json::parse(response->body);
    EXPECT_EQ(answer["code"], 0);
    // In a form body "+" stands for a space, and the encoded "&" and "=" belong to the value, so
    // the whole text arrives as one field.
    EXPECT_EQ(answer["content"], "a&b=c *****");
    EXPECT_EQ(answer["clean"], false);

    // The same field under another content type is refused by HTTP status 415, before there is a
    // JSON answer to look at.
    response = client.Post("/dirty2", "content=a", "text/plain");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 415);
    response = client.Post("/dirty2", "other=a", "application/x-www-form-urlencoded");
    ASSERT_TRUE(response);
    EXPECT_EQ(nlohmann::json::parse(response->body)["code"], 2);
    // Bodies above the bound are not read.
    response = client.Post("/dirty2", "content=" + std::string(100 * 1024, 'a'),
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(response);
    // Asks only that the request fails, without fixing which status the HTTP layer picks.
    EXPECT_NE(response->status, 200);
}

TEST_F(GameServicesTest, AddressEchoAnswersTheCallersAddress) {
    httplib::Client client("127.0.0.1", server.HttpPort());
    auto response = client.Get("/");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    // The body is the bare address, without JSON around it.
    EXPECT_EQ(response->body, "127.0.0.1");
    EXPECT_EQ(client.Get("/nothing-here")->status, 404);
}

TEST_F(GameServicesTest, ReportIsLoggedOnlyWhenSigned) {
    const std::string time = Now();
    // Takes the event that is sent and the event that is signed separately, so a forged report is
    // made by letting them differ.
    auto query = [&](const std::string& event, const std::string& signedEvent) {
        return "/report?account=alice&event=" + event + "&ip=10.1.2.3&time=" + time + "&sign=" +
               Md5Hex("account=alice&event=" + signedEvent + "&ip=10.1.2.3&time=" + time +
                      "&key=" + kSignKey);
    };
    EXPECT_EQ(Get(query("level_up", "level_up"))["code"], 0);
    EXPECT_EQ(Get(query("forged", "level_up"))["code"], 1);
    // The signature is right here, so code 2 comes from the escape character in the event. The
    // literal is split because "\x1be" would read the "e" as a third hex digit.
    EXPECT_EQ(Get(query("bad%1Bevent",
                        "bad\x1b"
                        "event"))["code"],
              2);
    // Stopping the server first means that its log is complete, so the two searches for absent
    // text below cannot pass merely because a line was late.
    server.Stop(SIGTERM);
    const std::string log = server.Log();
    EXPECT_NE(log.find("devserver: report account=\"alice\" event=\"level_up\" ip=\"10.1.2.3\""),
              std::string::npos)
        << log;
    // Neither refused report may leave its text in the log, the one with the control character
    // included.
    EXPECT_EQ(log.find("forged"), std::string::npos) << log;
    EXPECT_EQ(log.find("bad"), std::string::npos) << log;
}

TEST(GameServicesCommandLineTest, NeedsASignKeyAndAReadableWordList) {
    DevServerProcess noKey("--port 0 --http-port 0");
    EXPECT_EQ(noKey.Wait(), 2);
    EXPECT_NE(noKey.Log().find("vela devserver: --http-port needs a sign key"), std::string::npos)
        << noKey.Log();

    // The environment variable alone is enough; no --sign-key is given.
    DevServerProcess fromEnvironment("--port 0 --http-port 0", {"VELA_DEVSERVER_SIGN_KEY=k"});
    EXPECT_TRUE(fromEnvironment.Started()) << fromEnvironment.Log();
    EXPECT_EQ(fromEnvironment.Stop(SIGINT), 0);

    TempFolder folder;
    const auto words = folder.Path() / "words.txt";
    std::ofstream(words) << "# the test's words\nfine\n\nbad\x01word\n";
    DevServerProcess badList("--port 0 --words " + words.string());
    // An unusable word list ends with code 1, as a failure to listen does, while the missing key
    // above is a command-line error with code 2. No HTTP port is asked for, so the list is read
    // regardless.
    EXPECT_EQ(badList.Wait(), 1);
    EXPECT_NE(badList.Log().find("line 4: the word holds a control character"), std::string::npos)
        << badList.Log();
}

TEST(GameServicesWordsTest, UsesTheGivenWordList) {
    TempFolder folder;
    const auto words = folder.Path() / "words.txt";
    // Windows line ends: a carriage return kept as part of the word would stop "Potato" from
    // matching anything below.
    std::ofstream(words) << "# the test's words\r\nPotato\r\n";
    DevServerProcess server("--port 0 --http-port 0 --sign-key k --words " + words.string());
    ASSERT_TRUE(server.Started()) << server.Log();
    httplib::Client client("127.0.0.1", server.HttpPort());
    auto response = client.Get("/chat?content=potatoes%20idiot");
    ASSERT_TRUE(response);
    // "potato" is starred inside the longer word and regardless of case: six stars, then "es".
    // "idiot" passes, so the given list replaces the built-in one instead of adding to it.
    EXPECT_EQ(nlohmann::json::parse(response->body)["content"], "******es idiot");
}

}  // namespace
}  // namespace Vela::Testing
