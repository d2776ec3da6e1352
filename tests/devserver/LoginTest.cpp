// The login exchange as the sample's client makes it: the login check over HTTP gives a token,
// the game server's login (protocol 101, protobuf bodies) takes it, and chat flows between the
// players logged in.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "DevServerProcess.h"
#include "FrameSocket.h"
#include "chat.pb.h"
#include "common.pb.h"
#include "devserver/Signature.h"
#include "login.pb.h"

namespace Vela::Testing {
namespace {

constexpr std::uint16_t kError = 99, kLogin = 101, kChat = 120, kChatMessage = 121, kEcho = 110;

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Log(); }

    std::string TokenOf(const std::string& account) {
        const std::string time = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        httplib::Client client("127.0.0.1", server.HttpPort());
        auto response = client.Get(("/login/check?account=" + account + "&time=" + time + "&sign=" +
                                    DevServer::Md5Hex("account=" + account + "&time=" + time + "&key=k"))
                                       .c_str());
        if (!response) return {};
        return nlohmann::json::parse(response->body).value("token", "");
    }

    game::LoginAnswer Login(FrameSocket& client, const std::string& body) {
        game::LoginAnswer answer;
        EXPECT_TRUE(client.Send(2, kLogin, body));
        auto frame = client.Read();
        EXPECT_TRUE(frame);
        if (!frame) return answer;
        EXPECT_EQ(frame->protoId, kLogin);
        EXPECT_TRUE(answer.ParseFromString(frame->body));
        return answer;
    }

    static std::string Request(const std::string& account, const std::string& token) {
        game::LoginRequest request;
        request.set_account(account);
        request.set_token(token);
        request.set_platform(game::ANDROID);
        request.set_client_version("1.0.0.1");
        return request.SerializeAsString();
    }

    DevServerProcess server{"--port 0 --http-port 0 --sign-key k"};
};

TEST_F(LoginTest, TakesTheTokenOfTheLoginCheckAndNothingElse) {
    const std::string alice = TokenOf("alice");
    const std::string bob = TokenOf("bob");
    ASSERT_EQ(alice.size(), 64u);
    FrameSocket client(server.TcpPort());
    const struct {
        std::string body;
        game::ErrorCode code;
    } cases[] = {
        {Request("alice", bob), game::BAD_PASSWORD},
        {Request("alice", ""), game::BAD_PASSWORD},
        {Request("alice", alice.substr(0, 63)), game::BAD_PASSWORD},
        {Request("", alice), game::BAD_REQUEST},
        {"\x0a\xff", game::BAD_REQUEST},  // cut short
        {Request("alice", alice), game::OK},
    };
    for (const auto& c : cases) {
        const game::LoginAnswer answer = Login(client, c.body);
        EXPECT_EQ(answer.code(), c.code);
        EXPECT_GT(answer.server_time(), 0);
        EXPECT_EQ(answer.has_role(), c.code == game::OK);
    }
    const game::LoginAnswer again = Login(client, Request("alice", alice));
    EXPECT_EQ(again.role().name(), "alice");
    EXPECT_EQ(again.role().level(), 1);
    EXPECT_GT(again.role().role_id(), 0);
    EXPECT_EQ(again.session_key().size(), 16u);
    EXPECT_FALSE(again.notice().empty());
    // The role id is the account's, on every connection.
    FrameSocket other(server.TcpPort());
    EXPECT_EQ(Login(other, Request("alice", alice)).role().role_id(), again.role().role_id());
    EXPECT_NE(Login(other, Request("bob", bob)).role().role_id(), again.role().role_id());
}

TEST_F(LoginTest, ChatReachesEveryLoggedInPlayerOnly) {
    FrameSocket alice(server.TcpPort()), bob(server.TcpPort()), stranger(server.TcpPort());
    ASSERT_EQ(Login(alice, Request("alice", TokenOf("alice"))).code(), game::OK);
    ASSERT_EQ(Login(bob, Request("bob", TokenOf("bob"))).code(), game::OK);
    ASSERT_TRUE(stranger.Send(2, kEcho, "connected"));
    ASSERT_TRUE(stranger.Read());

    game::ChatRequest request;
    request.set_channel(1);
    request.set_text("你好, bob");
    ASSERT_TRUE(alice.Send(3, kChat, request.SerializeAsString()));
    for (FrameSocket* player : {&alice, &bob}) {
        auto frame = player->Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->protoId, kChatMessage);
        game::ChatMessage message;
        ASSERT_TRUE(message.ParseFromString(frame->body));
        EXPECT_EQ(message.name(), "alice");
        EXPECT_EQ(message.text(), "你好, bob");
        EXPECT_EQ(message.channel(), 1);
    }
    // The stranger got nothing: its next frame is the answer to its own echo.
    ASSERT_TRUE(stranger.Send(4, kEcho, "next"));
    auto frame = stranger.Read();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "next");

    const struct {
        int channel;
        std::string text;
    } refused[] = {{0, ""}, {0, "bell\x07"}, {3, "hi"}, {-1, "hi"}, {0, std::string(513, 'a')}};
    for (const auto& c : refused) {
        game::ChatRequest bad;
        bad.set_channel(c.channel);
        bad.set_text(c.text);
        ASSERT_TRUE(alice.Send(5, kChat, bad.SerializeAsString()));
        auto answer = alice.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->protoId, kError) << c.text;
        game::ErrorNotice notice;
        ASSERT_TRUE(notice.ParseFromString(answer->body));
        EXPECT_EQ(notice.code(), game::BAD_REQUEST);
    }
    // Invalid UTF-8 as the text, written by hand (protobuf would not write it): field 2, 2 bytes.
    ASSERT_TRUE(alice.Send(6, kChat, std::string("\x12\x02\xff\xfe", 4)));
    auto answer = alice.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->protoId, kError);
}

}  // namespace
}  // namespace Vela::Testing
