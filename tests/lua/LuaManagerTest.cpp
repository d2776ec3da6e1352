// The Lua manager's calls into the scripts: every form, what each logs when there is no state or
// no function, typed arguments and results, script errors, and a state closed and started again.

#include <gmock/gmock.h>

#include <functional>

#include "LuaFixture.h"
#include "lua/LuaLooper.h"

namespace Vela::Testing {
namespace {

using Engine::FieldList;
using Engine::FieldValue;
using Engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Leaves out the other log levels, so the tests below compare only errors, in the order they were
// logged.
std::vector<std::string> Errors(const Engine::LogCapture& log) { return log.Messages(LogLevel::Error); }

TEST_F(LuaTest, WithoutAStateOnlyTheCallWithoutArgumentsLogs) {
    struct Case {
        const char* form;
        std::function<void(Qorvn::LuaManager&)> call;
        std::vector<std::string> logged;
    };
    // The argument types pick the overload: floats take the typed form and a FieldList takes the
    // array form. An empty list means the call must stay silent.
    const std::vector<Case> cases = {
        {"plain", [](auto& m) { m.CallFunction("Start"); }, {"m_lua == null"}},
        {"one typed", [](auto& m) { m.CallFunction("Start", 1.5f); }, {}},
        {"two typed", [](auto& m) { m.CallFunction("Start", 1.5f, 2.5f); }, {}},
        {"array", [](auto& m) { EXPECT_FALSE(m.CallFunction("Start", FieldList{1}).has_value()); }, {}},
        {"BPCallFunction", [](auto& m) { m.BPCallFunction("A", "f", {}, {}); }, {}},
        {"GetFunction", [](auto& m) { EXPECT_FALSE(m.GetFunction("A", "f")); }, {}},
    };
    for (const Case& c : cases) {
        Engine::LogCapture scoped;
        c.call(*lua);
        // Compares messages of all levels, so a form expected to be silent may not log a warning
        // either.
        EXPECT_EQ(scoped.Messages(), c.logged) << c.form;
    }
    EXPECT_FALSE(lua->IsLuaRun());
}

TEST_F(LuaTest, AMissingFunctionIsLoggedAsEachFormSays) {
    // Module and A.B exist but are empty, so most cases fail on the function itself. The No.Such
    // and WinNone cases fail earlier, on the table.
    Start("Module = {}\nA = {B = {}}");
    struct Case {
        const char* form;
        std::function<void(Qorvn::LuaManager&)> call;
        std::vector<std::string> logged;
    };
    // The plain and typed forms log one fixed line, the view and entity forms name the module and
    // function, and the array form and BPCallFunction log nothing. A missing table on the way is
    // reported just like a missing function.
    const std::vector<Case> cases = {
        {"plain global", [](auto& m) { m.CallFunction("Nowhere"); }, {"获取不到lua 接口"}},
        {"dotted, table exists", [](auto& m) { m.CallFunction("A.B.f"); }, {"获取不到lua 接口"}},
        {"dotted through a missing table", [](auto& m) { m.CallFunction("No.Such.f"); }, {"获取不到lua 接口"}},
        {"one typed", [](auto& m) { m.CallFunction("A.B.f", 1.5f); }, {"获取不到lua 接口"}},
        {"two typed", [](auto& m) { m.CallFunction("A.B.f", 1u, std::uint64_t{2}); }, {"获取不到lua 接口"}},
        {"array", [](auto& m) { EXPECT_FALSE(m.CallFunction("A.B.f", FieldList{}).has_value()); }, {}},
        {"BPCallFunction", [](auto& m) { m.BPCallFunction("Module", "f", {}, {}); }, {}},
        {"view", [](auto& m) { m.CallLuaUIFunc("Module", "Awake", {}, {}, {}); }, {"Module.Awake 不存在"}},
        {"entity", [](auto& m) { m.CallLuaEntityFunc("Module", "OnHit", {"x"}, {}, {}); }, {"Module.OnHit 不存在"}},
        {"view, no module", [](auto& m) { m.CallLuaUIFunc("WinNone", "Start"); }, {"WinNone.Start 不存在"}},
    };
    for (const Case& c : cases) {
        Engine::LogCapture scoped;
        c.call(*lua);
        EXPECT_EQ(scoped.Messages(LogLevel::Error), c.logged) << c.form;
    }
}

TEST_F(LuaTest, CallsHandOverExactlyTheirArguments) {
    // Record stores the count from select("#", ...), which includes nil arguments that the length
    // of the table could miss.
    Start(R"(
        Seen = {}
        function Record(...) Seen[#Seen + 1] = {n = select("#", ...), ...} end
        Module = {f = Record}
    )");
    Engine::Ref<Engine::SceneObject> item = Engine::SceneObject::Create("Item");
    // Hands over the list of strings and the component. The manager is that component, and it sits
    // on the fixture's host, so its gameObject is named "GameManager".
    lua->CallLuaEntityFunc("Module", "f", {"a", "b"}, {item}, Engine::Ref<Engine::Component>(lua.Get()));
    lua->BPCallFunction("Module", "f", Engine::Ref<Engine::Object>(item.Get()), Engine::Ref<Engine::Object>(lua.Get()));
    lua->CallLuaUIFunc("Module", "f", {}, {item}, Engine::Ref<Engine::Component>(lua.Get()));
    EXPECT_EQ(Eval("Seen[1].n"), "2") << "the entity call leaves the object list out";
    EXPECT_EQ(Eval("table.concat(Seen[1][1], ',')"), "a,b");
    EXPECT_EQ(Eval("Seen[1][2].gameObject.name"), "GameManager");
    EXPECT_EQ(Eval("Seen[2].n"), "1") << "BPCallFunction passes only its data";
    // The first value of the second call is the same manager handle, so the item passed before it
    // was left out.
    EXPECT_EQ(Eval("Seen[2][1]"), Eval("Seen[1][2]"));
    // Reads as three arguments, an empty list of strings, and a list of objects whose first entry
    // is the item.
    EXPECT_EQ(Eval("Seen[3].n .. ' ' .. #Seen[3][1] .. ' ' .. Seen[3][2][1].name"), "3 0 Item");
}

TEST_F(LuaTest, TypedArgumentsAndResultsKeepTheirValues) {
    Start(R"(
        function Echo(a, b) return a, b end
        function Concat(a, b) return tostring(a) .. "|" .. tostring(b) end
        function Length(s) return #s end
        function Named(go) return go.name end
    )");
    // The values are the largest 32-bit unsigned number and 2 to the power of 53, up to which a
    // double holds each whole number exactly. The result is dropped; the call counts only through
    // the error check at the end.
    lua->CallFunction("Concat", 4294967295u, std::uint64_t{9007199254740992ull});
    // Only one argument is passed, so the script sees nil for the second.
    EXPECT_EQ((lua->InvokeFunction<std::string, float>("Concat", 0.5f)), "0.5|nil");
    // Echo returns two values, and the typed form converts the first. A path through a signed
    // 32-bit integer would lose this number.
    EXPECT_EQ((lua->InvokeFunction<std::uint32_t, std::uint32_t>("Echo", 4294967295u)), 4294967295u);
    EXPECT_EQ((lua->InvokeFunction<std::int64_t, std::string>("Length", std::string("中文"))), 6);
    // Zeros at the start and end would cut the data short if it were handled as a C string, and
    // 255 is not valid UTF-8.
    const Engine::Bytes bytes = {0, 255, 10, 0};
    EXPECT_EQ((lua->InvokeFunction<Engine::Bytes, Engine::Bytes>("Echo", bytes)), bytes) << "bytes pass as they are";
    Engine::Ref<Engine::SceneObject> go = Engine::SceneObject::Create("Hero");
    EXPECT_EQ((lua->InvokeFunction<std::string, Engine::Ref<Engine::SceneObject>>("Named", go)), "Hero");
    // A missing function gives an empty result value and logs the one error expected at the end of
    // this test.
    EXPECT_EQ(lua->InvokeFunction<std::string>("Missing"), "");
    auto results = lua->CallFunction("Echo", FieldList{FieldValue(7), FieldValue("x")});
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(*results, (FieldList{FieldValue(7), FieldValue("x")}));
    EXPECT_THAT(Errors(log), ElementsAre("获取不到lua 接口"));
}

// Dotted calls keep their path's names between calls, never what the names led to: whatever a
// script puts in place (a new function, a new table on the way, nothing) is what the next call finds.
TEST_F(LuaTest, ADottedCallFindsWhatTheScriptsPutThereSinceTheLastCall) {
    Start("Got = {} A = {B = {f = function(a, b) Got[#Got + 1] = 'first ' .. (a + b) end}}");
    struct Step {
        const char* script;  // run before the call
        const char* got;     // the last entry of Got after it ("" when nothing was called)
        bool missing;
    };
    // Each step is called with 1 and 2, so "first 3" is their sum and "second 2" their product.
    // The __index step needs a lookup that honours metatables, and A = 5 needs one that treats a
    // number on the path as missing instead of raising an error.
    const Step steps[] = {
        {"", "first 3", false},
        {"A.B.f = function(a, b) Got[#Got + 1] = 'second ' .. (a * b) end", "second 2", false},
        {"A.B = {f = function() Got[#Got + 1] = 'new table' end}", "new table", false},
        {"A = {B = setmetatable({}, {__index = {f = function() Got[#Got + 1] = 'through __index' end}})}",
         "through __index", false},
        {"A.B = nil", "", true},
        {"A = 5", "", true},
        {"A = {B = {f = function() Got[#Got + 1] = 'back' end}}", "back", false},
    };
    for (const Step& step : steps) {
        // Got is emptied after the step's script and before the call, so its first entry can only
        // come from this step.
        ASSERT_TRUE(Run(std::string(step.script) + " Got = {}")) << lastError;
        // The capture lasts for the whole test, so the count taken before the call separates this
        // step's errors from earlier ones.
        const size_t logged = Errors(log).size();
        lua->CallFunction("A.B.f", 1.0f, 2.0f);
        EXPECT_EQ(Eval("Got[1] or ''"), step.got) << step.script;
        const auto errors = Errors(log);
        const std::vector<std::string> added(errors.begin() + static_cast<std::ptrdiff_t>(logged), errors.end());
        if (step.missing) EXPECT_THAT(added, ElementsAre("获取不到lua 接口")) << step.script;
        else EXPECT_THAT(added, IsEmpty()) << step.script;
    }
    // The array form and the typed result form look the path up the same way.
    ASSERT_TRUE(Run("A.B.g = function(x) return x + 1 end"));
    EXPECT_EQ(lua->InvokeFunction<int>("A.B.g", 1), 2);
    ASSERT_TRUE(Run("A.B.g = function(x) return x + 10 end"));
    EXPECT_EQ(lua->InvokeFunction<int>("A.B.g", 1), 11);
    EXPECT_EQ(*lua->CallFunction("A.B.g", FieldList{FieldValue(1)}), FieldList{FieldValue(11)});
}

// Many different names in turn (more than the manager keeps) still reach each its own function.
TEST_F(LuaTest, ManyDifferentDottedNamesEachReachTheirOwnFunction) {
    // Each closure keeps its own i, because a Lua for loop makes a new variable on every round. A
    // call that reached the wrong function would leave another number in Last.
    Start("M = {} for i = 1, 400 do M['f' .. i] = function() Last = i end end");
    // The loop visits 58 names, from f1 to f400. The second round asks for the early names again
    // after many others have been looked up.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 400; i += 7) {
            lua->CallFunction("M.f" + std::to_string(i));
            ASSERT_EQ(Eval("Last"), std::to_string(i));
        }
    }
    lua->CallFunction("M.f1");
    EXPECT_EQ(Eval("Last"), "1");
    EXPECT_THAT(Errors(log), IsEmpty());
}

TEST_F(LuaTest, ScriptErrorsAreLoggedWithTheirTracebackAndTheClientRunsOn) {
    Start(R"(
        function Fails() local t = nil; return t.field end
        function Deep(n) return Deep(n + 1) + 1 end
        function Works() return 1 end
    )");
    lua->CallFunction("Fails");
    lua->CallFunction("Deep", 1.0f);
    // Shows that the state can still be called after both failures, including the overflow.
    EXPECT_EQ(lua->InvokeFunction<int>("Works"), 1);
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("lua error: Client.lua:2: attempt to index local 't'"));
    EXPECT_THAT(errors[0], HasSubstr("stack traceback:"));
    EXPECT_THAT(errors[0], HasSubstr("Client.lua:2: in function"));
    // Where the JIT left the frames decides whether the traceback handler still has room to run;
    // either way the line names the overflow.
    EXPECT_THAT(errors[1], HasSubstr("stack overflow"));
    engine->StepFrames(2);
    EXPECT_TRUE(lua->IsLuaRun());
}

TEST_F(LuaTest, ASyntaxErrorInTheMainScriptLeavesTheStateWithoutStart) {
    WriteScript("Client.lua", "function Start( Started = true end");
    lua->InitStart();
    EXPECT_TRUE(lua->IsLuaRun());
    // Exactly one error is expected: the Start that was never defined is not reported on top of
    // the syntax error.
    EXPECT_THAT(Errors(log), ElementsAre(HasSubstr("lua error: Client.lua:1: ')' expected near '='")));
    EXPECT_EQ(Eval("Started"), "nil");
}

TEST_F(LuaTest, StartRunsOnceAfterTheMainScript) {
    // The list begins in the main chunk and Start appends to it, so its final text shows both the
    // order and that Start ran once.
    Start(R"(
        Order = {"loaded"}
        function Start() Order[#Order + 1] = "Start" end
    )");
    EXPECT_EQ(Eval("table.concat(Order, ',')"), "loaded,Start");
    EXPECT_TRUE(host->GetComponent<Qorvn::LuaLooper>()) << "the looper runs on the manager's object";
}

TEST_F(LuaTest, CloseThenInitStartMakesAFreshStateAndRefusesOldCallbacks) {
    // Bump changes Kept from 41 to 42 in the first state, so reading 41 after the restart proves
    // that the script was run again.
    Start("Kept = 41\nfunction Start() end\nfunction Bump() Kept = Kept + 1 end");
    Engine::ScriptFunction bump = lua->GetFunction("", "Bump");
    ASSERT_TRUE(bump);
    bump.Call(Engine::Detail::TypedArguments<>());
    EXPECT_EQ(Eval("Kept"), "42");
    lua->Close();
    EXPECT_FALSE(lua->IsLuaRun());
    EXPECT_FALSE(host->GetComponent<Qorvn::LuaLooper>());
    {
        Engine::LogCapture scoped;
        lua->CallFunction("Bump");
        EXPECT_THAT(scoped.Messages(), ElementsAre("m_lua == null"));
    }
    lua->InitStart();
    ASSERT_TRUE(lua->IsLuaRun());
    EXPECT_EQ(Eval("Kept"), "41") << "the new state ran Client.lua afresh";
    // Clears the value so that a run of the old function against the new state could not go
    // unnoticed: it would change Kept or raise an error.
    Run("Kept = nil");
    EXPECT_EQ(Eval("Kept"), "nil");
    // Captures only what the old function logs from here on, apart from the message of the restart
    // above.
    Engine::LogCapture scoped;
    EXPECT_FALSE(bump.Alive());
    EXPECT_FALSE(bump.Call(Engine::Detail::TypedArguments<>()));
    EXPECT_EQ(Eval("Kept"), "nil") << "the old function never runs in the new state";
    EXPECT_THAT(scoped.Messages(LogLevel::Error), ElementsAre(HasSubstr("after its Lua state was closed")));
}

TEST_F(LuaTest, AScriptThatClosesTheManagerEndsTheStateOnceItsCallReturns) {
    // The script goes on after Close and uses the manager once more, so the state has to last
    // until the call returns. Afterwards State() is null and nothing was logged.
    Start("function Stop(manager) manager:Close(); Done = IsNull(manager) end");
    lua->CallFunction("Stop", Engine::Ref<Qorvn::LuaManager>(lua));
    EXPECT_FALSE(lua->IsLuaRun());
    EXPECT_EQ(lua->State(), nullptr) << "the state was disposed after the script's call returned";
    EXPECT_THAT(Errors(log), IsEmpty());
}

TEST_F(LuaTest, AScriptThatDestroysTheManagersObjectReturnsSafely) {
    // The object, its manager and the state all go while the script is still running, and the
    // script has one more assignment to make after that. The call must still come back to C++,
    // with an error that tells what happened.
    Start("function Destroy(manager) Object.DestroyImmediate(manager.gameObject); After = true end");
    lua->CallFunction("Destroy", Engine::Ref<Qorvn::LuaManager>(lua));
    EXPECT_FALSE(lua) << "the manager went with its object";
    EXPECT_FALSE(host);
    EXPECT_THAT(Errors(log), ::testing::Contains(HasSubstr("the Lua state was destroyed while a call into it was running")));
}

TEST_F(LuaTest, GarbageCollectionAndDoFileWork) {
    // Returns three values of different kinds, the last a table, which comes back as a nested
    // list.
    WriteScript("Values.lua", "return 1, 'two', {3}");
    Start();
    const FieldList values = lua->DoFile("Values.lua");
    EXPECT_EQ(values, (FieldList{FieldValue(1), FieldValue("two"), FieldValue(FieldList{FieldValue(3)})}));
    lua->LuaGC();
    // A missing file is logged and the call returns normally. It is the only error of the test, so
    // the collection before it logged none.
    lua->MY_DoFile("Missing.lua");
    EXPECT_THAT(Errors(log), ElementsAre(HasSubstr("cannot open \"Missing.lua\"")));
}

}  // namespace
}  // namespace Vela::Testing
