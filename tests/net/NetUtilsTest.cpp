// The connection's script hooks: message names and the script senders, against a real Lua state.

#include <gmock/gmock.h>

#include "../lua/LuaFixture.h"
#include "net/ClientSocket.h"
#include "net/NetUtils.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Core::Net::ClientSocket;
using Core::Net::NetUtils;

class NetUtilsTest : public LuaTest {
protected:
    NetUtilsTest() {
        // The hook is process-wide and captures this fixture, so the destructor clears it before
        // the Lua state goes.
        NetUtils::SetScriptCall([this](std::string_view name, const Engine::FieldList& args) {
            return lua->CallFunction(name, args);
        });
        // The script functions record what they were called with: `calls` counts name lookups and
        // `sent` keeps the last sender's text. Id 1001 is the one with a name.
        Start(R"(
            calls = 0
            ProtoNameIds = {}
            function ProtoNameIds.GetNameById(id)
                calls = calls + 1
                if id == 1001 then return "LoginReq" end
                return nil
            end
            LoginProtocol = {}
            function LoginProtocol.cs_login_proto_count(n) sent = "count " .. n end
            function LoginProtocol.cs_login_proto_clean(n) sent = "clean " .. n end
            CommonProtocolBase = {}
            function CommonProtocolBase.cs_common_operation_verify(code) sent = "verify " .. code end
        )");
    }
    ~NetUtilsTest() override {
        NetUtils::SetScriptCall(nullptr);
        AppConst::PrintMsg = true;
        ClientSocket::ignoreProtoList.clear();
    }
};

TEST_F(NetUtilsTest, MsgNameFunFollowsItsFiveSteps) {
    struct Case {
        const char* name;
        bool printMsg;
        std::vector<std::int32_t> ignored;
        std::uint32_t id;
        bool getName;
        std::optional<std::string> expected;
        int scriptCalls;
    };
    // The rows follow the order of the checks. Printing switched off or an ignored id gives no
    // name without asking the script; getName false gives the number as text, also without asking.
    // Just the last two rows reach Lua, so they expect one call each.
    for (const Case& c : {Case{"printingOff", false, {}, 1001, true, std::nullopt, 0},
                          Case{"ignored", true, {5, 1001}, 1001, true, std::nullopt, 0},
                          Case{"noName", true, {}, 1001, false, "1001", 0},
                          Case{"named", true, {}, 1001, true, "LoginReq", 1},
                          Case{"unknown", true, {}, 42, true, std::nullopt, 1}}) {
        AppConst::PrintMsg = c.printMsg;
        ClientSocket::ignoreProtoList = c.ignored;
        ASSERT_TRUE(Run("calls = 0"));
        EXPECT_EQ(NetUtils::MsgNameFun(c.id, c.getName), c.expected) << c.name;
        EXPECT_EQ(Eval("calls"), std::to_string(c.scriptCalls)) << c.name;
    }
    // The log covers all five rows, so this also shows that an ignored or unprinted id is not
    // reported as undefined.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), std::vector<std::string>{"提示:协议ID未定义： 42"});
}

TEST_F(NetUtilsTest, TheSendersCallTheirScriptFunctions) {
    NetUtils::SendProtoCount(12);
    EXPECT_EQ(Eval("sent"), "count 12");
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so it would turn negative
    // if it passed through an int on its way to Lua.
    NetUtils::SendProtoClean(4000000000u);
    EXPECT_EQ(Eval("sent"), "clean 4000000000");
    NetUtils::SendOperationVerify(77);
    EXPECT_EQ(Eval("sent"), "verify 77");
    // Three bytes, high byte first: 1 * 65536 + 2 * 256 + 3 = 66051, which is 0x010203.
    EXPECT_EQ(NetUtils::ReadBytes({1, 2, 3}, 0, 3), 0x010203);
}

}  // namespace
}  // namespace Vela::Testing
