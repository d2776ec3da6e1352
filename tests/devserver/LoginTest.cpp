// The login exchange as the sample's client makes it: the login check over HTTP confirms the
// store SDK's token (or issues one), the game server's login (protocol 101, answered under 102,
// protobuf bodies) takes only a confirmed pair, and chat flows between the players logged in.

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

constexpr std::uint16_t kError = 99, kLogin = 101, kLoginAnswer = 102, kChat = 201;

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Log(); }

    // The login check's token for `account`: `sdkToken` confirmed, or one issued when it is empty.
    std::string Confirm(const std::string& account, const std::string& sdkToken = "") {
        const std::string time = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
        const std::string signedText = "account=" + account + "&time=" + time +
                                       (sdkToken.empty() ? "" : "&token=" + sdkToken) + "&key=k";
        httplib::Client client("127.0.0.1", server.HttpPort());
        auto response =
            client.Get(("/login?account=" + account + (sdkToken.empty() ? "" : "&token=" + sdkToken) +
                        "&time=" + time + "&sign=" + DevServer::Md5Hex(signedText))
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
        EXPECT_EQ(frame->protoId, kLoginAnswer);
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

    static std::string Chat(const std::string& channel, const std::string& text,
                            const std::string& sender = "") {
        game::ChatMessage message;
        message.set_channel(channel);
        message.set_sender(sender);
        message.set_text(text);
        message.set_time(1);
        return message.SerializeAsString();
    }

    DevServerProcess server{"--port 0 --http-port 0 --sign-key k"};
};

TEST_F(LoginTest, TakesOnlyATokenTheLoginCheckConfirmed) {
    const std::string alice = Confirm("alice");
    ASSERT_EQ(alice.size(), 64u);
    EXPECT_EQ(Confirm("sdkuser", "sdk-token-1"), "sdk-token-1");
    const std::string bob = Confirm("bob");
    FrameSocket client(server.TcpPort());
    const struct {
        std::string body;
        game::ErrorCode code;
    } cases[] = {
        {Request("alice", bob), game::BAD_PASSWORD},
        {Request("alice", ""), game::BAD_PASSWORD},
        {Request("alice", alice.substr(0, 63)), game::BAD_PASSWORD},
        {Request("carol", alice), game::BAD_PASSWORD},  // never checked
        {Request("sdkuser", "sdk-token-2"), game::BAD_PASSWORD},
        {Request("", alice), game::BAD_REQUEST},
        {"\x0a\xff", game::BAD_REQUEST},  // cut short
        {Request("sdkuser", "sdk-token-1"), game::OK},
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
    // A later check replaces the account's token.
    const std::string newer = Confirm("alice");
    EXPECT_EQ(Login(other, Request("alice", alice)).code(), game::BAD_PASSWORD);
    EXPECT_EQ(Login(other, Request("alice", newer)).code(), game::OK);
}

TEST_F(LoginTest, ChatReachesEveryLoggedInPlayerOnlyUnderTheSendersName) {
    FrameSocket alice(server.TcpPort()), bob(server.TcpPort()), stranger(server.TcpPort());
    ASSERT_EQ(Login(alice, Request("alice", Confirm("alice"))).code(), game::OK);
    ASSERT_EQ(Login(bob, Request("bob", Confirm("bob"))).code(), game::OK);
    ASSERT_EQ(stranger.Echo("connected"), "connected");

    // The sender the message claims is not taken: it is the player logged in on the connection.
    ASSERT_TRUE(alice.Send(3, kChat, Chat("guild", "你好, bob", "admin")));
    for (FrameSocket* player : {&alice, &bob}) {
        auto frame = player->Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->protoId, kChat);
        game::ChatMessage message;
        ASSERT_TRUE(message.ParseFromString(frame->body));
        EXPECT_EQ(message.sender(), "alice");
        EXPECT_EQ(message.text(), "你好, bob");
        EXPECT_EQ(message.channel(), "guild");
        EXPECT_GT(message.time(), 1'600'000'000);  // the server's clock, in seconds
    }
    // The stranger got nothing: its next frame is the answer to its own echo; its own chat is refused.
    EXPECT_EQ(stranger.Echo("next"), "next");
    ASSERT_TRUE(stranger.Send(4, kChat, Chat("world", "hi")));
    auto refusal = stranger.Read();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->protoId, kError);
    game::ErrorNotice notLoggedIn;
    ASSERT_TRUE(notLoggedIn.ParseFromString(refusal->body));
    EXPECT_EQ(notLoggedIn.code(), game::NOT_LOGGED_IN);

    const struct {
        std::string channel;
        std::string text;
    } refused[] = {
        {"world", ""}, {"world", "bell\x07"}, {"market", "hi"}, {"", "hi"}, {"world", std::string(513, 'a')}};
    for (const auto& c : refused) {
        ASSERT_TRUE(alice.Send(5, kChat, Chat(c.channel, c.text)));
        auto answer = alice.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->protoId, kError) << c.channel << " " << c.text;
        game::ErrorNotice notice;
        ASSERT_TRUE(notice.ParseFromString(answer->body));
        EXPECT_EQ(notice.code(), game::BAD_REQUEST);
        EXPECT_EQ(notice.proto_id(), kChat);
    }
    // Invalid UTF-8 as the text, written by hand (protobuf would not write it): field 3, 2 bytes.
    ASSERT_TRUE(alice.Send(6, kChat, std::string("\x0a\x05world\x1a\x02\xff\xfe", 11)));
    auto answer = alice.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->protoId, kError);
    // A client's bad bytes do not reach the server's log through protobuf's own messages.
    EXPECT_EQ(server.Log().find("libprotobuf"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace Vela::Testing
