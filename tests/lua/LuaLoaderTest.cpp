// Where scripts come from: the script bundle in the sandbox, or a source folder; module names and
// names that would leave the folder.

#include <gmock/gmock.h>

#include "LuaFixture.h"
#include "assets/ResourceManager.h"
#include "lua/LuaLoader.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {
namespace {

using Engine::LogLevel;
using ::testing::HasSubstr;

TEST_F(LuaTest, RequireFindsModulesByDottedAndSlashedNames) {
    WriteScript("Common/Util.lua", "return {name = 'util'}");
    // The script counts its own runs in Loaded, so a module that was loaded a second time would
    // show 2.
    WriteScript("Game/Ui/Bag.lua", "Loaded = (Loaded or 0) + 1; return {name = 'bag'}");
    Start();
    EXPECT_EQ(Eval("require('Common/Util').name"), "util");
    EXPECT_EQ(Eval("require('Game.Ui.Bag').name"), "bag");
    // The expression gives the count only if both calls return the same table, so one value checks
    // both the identity and the single run.
    EXPECT_EQ(Eval("require('Game.Ui.Bag') == require('Game.Ui.Bag') and Loaded"), "1");
    EXPECT_THAT(Eval("require('Game.Missing')"), HasSubstr("no script 'Game/Missing.lua'"));
}

TEST_F(LuaTest, ANameThatWouldLeaveTheSourceFolderIsRefused) {
    // Puts a real script just outside the source folder. If the name were followed, Escaped would
    // be set, so the refusal is not merely a missing file.
    WriteScript("../outside.lua", "Escaped = true");
    Start();
    struct Case {
        const char* name;
    };
    // The third name starts inside the folder and climbs out of it. The last is a\b once C++ has
    // read it, and the long brackets keep Lua from treating the backslash as an escape.
    for (const char* name : {"../outside", "/etc/passwd", "a/../../outside", "a\\b"}) {
        // A new capture for each name, so an error logged for one cannot satisfy the check of the
        // next.
        Engine::LogCapture scoped;
        EXPECT_THAT(Eval(std::string("require([[") + name + "]])"), HasSubstr("no script")) << name;
        EXPECT_THAT(scoped.Messages(LogLevel::Error), ::testing::Contains(HasSubstr("it would leave the source folder")))
            << name;
    }
    EXPECT_EQ(Eval("Escaped"), "nil");
}

TEST_F(LuaTest, AFolderWhereAScriptBelongsIsNamedAndLoadsNothing) {
    // Creates a directory named Dir.lua, so the path that require looks for exists but is not a
    // file.
    WriteScript("Dir.lua/inner.lua", "Loaded = true");
    Start();
    EXPECT_THAT(Eval("require('Dir')"), HasSubstr("no script 'Dir.lua'"));
    EXPECT_THAT(log.Messages(LogLevel::Error), ::testing::Contains(HasSubstr("LuaLoader: ")));
    EXPECT_EQ(Eval("Loaded"), "nil");
}

TEST_F(LuaTest, WithoutTheScriptBundleNothingIsRegisteredAndStartNeverRuns) {
    // Overrides the folder mode chosen by the fixture and must come before InitStart. Client.lua
    // is still written to the source folder, to show that bundle mode does not fall back to it.
    AppConst::LuaBundleMode = true;
    ASSERT_TRUE(AppFacade::Instance().AddManager<Qorvn::ResourceManager>(ManagerName::Resource));
    WriteScript("Client.lua", "function Start() Started = true end");
    lua->InitStart();
    EXPECT_TRUE(lua->IsLuaRun()) << "the state runs on without scripts";
    EXPECT_EQ(Eval("Started"), "nil");
    EXPECT_THAT(log.Messages(LogLevel::Error),
                ::testing::Contains(HasSubstr("cannot open \"Client.lua\": no registered script bundle holds it")));
    ASSERT_NE(Qorvn::LuaLoader::Current(), nullptr);
    EXPECT_FALSE(Qorvn::LuaLoader::Current()->HasBundle("lua"));
}

}  // namespace
}  // namespace Vela::Testing
