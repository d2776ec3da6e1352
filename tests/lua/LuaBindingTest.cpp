// Registered types as scripts see them: object handles and their identity, methods, properties,
// fields with range checks, overloads and defaults, static classes, events, destroyed objects, C++
// failures raised as Lua errors, coroutines and the per-frame beats.

#include <gmock/gmock.h>

#include <stdexcept>

#include "LuaFixture.h"
#include "TestAssembly.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Widgets.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Engine::LogLevel;
using ::testing::HasSubstr;

// A component made for these tests, with at least one member for each binding shape they check:
// plain fields, a getter and setter pair, an overload, defaults, callbacks and methods that throw.
// Its methods return values that show which form ran and with which arguments.
class Gauge : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "Gauge";
    // Eight bits wide, so the binding has a range of 0 to 255 to enforce. The write tests use 200
    // as a value that fits and 300 as one that does not.
    std::uint8_t level = 0;
    // Scripts reach this through Scale and SetScale, registered as a property, not as a field. It
    // starts at 1, which is what the first reads of G.scale expect.
    float scale = 1;
    std::string label;
    glm::vec3 offset{0.0f};
    // Empty until SetOnChange stores a callback. It is not registered with the type, so scripts
    // can only set it through that method.
    Engine::Callback<void(int)> onChange;

    double Add(double a, double b) const { return a + b; }
    // Counts bytes, not characters: '中文' is two characters of three UTF-8 bytes each, so scripts
    // get 6.
    std::size_t Measure(std::string_view text) const { return text.size(); }
    // The prefix tells which overload the binding chose. PickText is registered under this name
    // too and answers with "text " instead of "int ".
    std::string Pick(int n) const { return "int " + std::to_string(n); }
    std::string PickText(std::string text) const { return "text " + text; }
    // Appends the fill until the text has at least `width` bytes. With "ab", 4 and "." that takes
    // two rounds and gives "ab..", and text already that long comes back unchanged.
    std::string Pad(std::string text, int width, std::string fill) const {
        while (static_cast<int>(text.size()) < width) text += fill;
        return text;
    }
    // Throws a standard exception so that a test can find its message inside the Lua error the
    // script receives.
    void Fail() const { throw std::runtime_error("the gauge broke"); }
    // Goes through an empty reference on purpose. The arrow throws before ChildCount can run, so
    // the comparison only gives the method a value to return.
    int UseDestroyed() const { return Engine::Ref<Engine::SceneObject>()->ChildCount() > 0; }
    void SetOnChange(Engine::Callback<void(int)> callback) { onChange = std::move(callback); }
    // Calls back into whatever was stored, or does nothing while no callback is set. Scripts and
    // C++ both use it to set off the stored script function.
    void Change(int value) {
        if (onChange) onChange(value);
    }
    float Scale() const { return scale; }
    void SetScale(float s) { scale = s; }
};

// A derived type whose method takes the name of a field of its base.
class ShadowGauge : public Gauge {
public:
    static constexpr std::string_view kTypeName = "ShadowGauge";
    // The C++ name differs from the registered one because Gauge already has a data member called
    // label. The clash under test exists only in the registry.
    std::string LabelMethod() const { return "method"; }
};

// The initialiser of this namespace-scope constant hands the registration to AddTestTypes, so the
// types are announced before a test body needs them.
const bool kTypes = AddTestTypes([](Engine::TypeRegistry& registry) {
    // The two defaults after Pad stand for its last two parameters, so G:Pad('ab') runs with width
    // 8 and fill "." and gives "ab......". Overload adds a second form under the name Pick instead
    // of replacing the first.
    registry.Add<Gauge, Engine::Component>()
        .Field("level", &Gauge::level)
        .Field("label", &Gauge::label)
        .Field("offset", &Gauge::offset)
        .Property("scale", &Gauge::Scale, &Gauge::SetScale)
        .Method("Add", &Gauge::Add)
        .Method("Measure", &Gauge::Measure)
        .Method("Pick", &Gauge::Pick)
        .Overload("Pick", &Gauge::PickText)
        .Method("Pad", &Gauge::Pad)
        .Defaults({8, "."})
        .Method("Fail", &Gauge::Fail)
        .Method("UseDestroyed", &Gauge::UseDestroyed)
        .Method("SetOnChange", &Gauge::SetOnChange)
        .Method("Change", &Gauge::Change);
    // Names Gauge as the base, so the registered fields are inherited, while "label" becomes a
    // method on this level only.
    registry.Add<ShadowGauge, Gauge>().Method("label", &ShadowGauge::LabelMethod);
});

// Gives each test a running state and an object named "Dial" that carries a Gauge. Most tests then
// pass the gauge to a script function that keeps it in the global G, because Run and Eval chunks
// can only reach globals.
class LuaBindingTest : public LuaTest {
protected:
    // A failed assertion inside Start returns from Start only, so the lines after it still run.
    // GoogleTest then skips the test body because SetUp had a fatal failure.
    void SetUp() override {
        Start();
        go = Engine::SceneObject::Create("Dial");
        gauge = go->AddComponent<Gauge>();
    }
    Engine::Ref<Engine::SceneObject> go;
    // A reference that does not keep its object alive: it turns false once the component is
    // destroyed, which the tests use to see when that happens.
    Engine::Ref<Gauge> gauge;
};

TEST_F(LuaBindingTest, MembersAreReachedWithTheirArgumentsChecked) {
    ASSERT_TRUE(Run("function SetGauge(g) G = g end"));
    lua->CallFunction("SetGauge", gauge);
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Reading an unknown member gives nil, while wrong calls raise errors. The argument count in a
    // message leaves out the object itself: G:Add(1) passes two Lua values but is reported as 1
    // argument.
    const Case cases[] = {
        {"G:Add(1.5, 2)", "3.5"},
        {"G:Measure('中文')", "6"},
        {"G:Pick(3)", "int 3"},
        {"G:Pick('x')", "text x"},
        {"G:Pad('ab')", "ab......"},
        {"G:Pad('ab', 4)", "ab.."},
        {"G:Pad('ab', 3, '-')", "ab-"},
        {"G.scale", "1"},
        {"G.gameObject.name", "Dial"},
        {"G.gameObject:GetComponent(typeof(Gauge)) == G", "true"},
        {"G.gameObject:GetComponent('Gauge') == G", "true"},
        {"G.enabled", "true"},
        {"G.NoSuchMember", "nil"},
        {"G:Add(1)", "error: test:1: Gauge.Add takes 2 arguments, not 1"},
        {"G:Add('a', 1)", "error: test:1: Gauge.Add: argument 1 expects a finite number, got a string"},
        {"G:Pick(true)", "error: test:1: no form of Gauge.Pick takes these arguments"},
        {"G.Add(1, 2)", "error: test:1: Gauge.Add needs a Gauge object as its first argument (call methods with ':')"},
        {"G:Fail()", "error: test:1: Gauge.Fail failed: the gauge broke"},
        {"G:UseDestroyed()", "error: test:1: Gauge.UseDestroyed failed: a null or destroyed object was used"},
    };
    for (const Case& c : cases) {
        std::string value = Eval(c.expression);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. Ordinary results pass through untouched.
        if (value.rfind("error: ", 0) == 0) {
            // Errors come from the chunk "eval"; compare as the chunk "test" does.
            const size_t at = value.find("eval:1: ");
            // Both chunk prefixes are eight characters long, so the replacement swaps just the
            // chunk name and keeps the rest of the message.
            if (at != std::string::npos) value.replace(at, 8, "test:1: ");
        }
        EXPECT_EQ(value, c.expected) << c.expression;
    }
}

TEST_F(LuaBindingTest, FieldWritesKeepToTheMembersRange) {
    ASSERT_TRUE(Run("function SetGauge(g) G = g end"));
    lua->CallFunction("SetGauge", gauge);
    ASSERT_TRUE(Run("G.level = 200; G.label = 'on'; G.scale = 0.25"));
    EXPECT_EQ(gauge->level, 200);
    EXPECT_EQ(gauge->label, "on");
    EXPECT_FLOAT_EQ(gauge->scale, 0.25f);
    // 1e300 is a valid Lua number but far beyond the largest float, about 3.4e38. 1.5 lies within
    // 0 to 255 but is not whole, so both range and kind are checked.
    const char* refused[] = {"G.level = 300", "G.level = -1", "G.level = 1.5", "G.level = 'x'", "G.scale = 1e300",
                             "G.nothing = 1"};
    for (const char* chunk : refused) {
        EXPECT_FALSE(Run(chunk)) << chunk;
        // A refused write must leave the old value in place. Had 300 been cut down to eight bits,
        // the level would read 44 here.
        EXPECT_EQ(gauge->level, 200) << chunk;
    }
    // Run again because lastError keeps only the latest failure, and the loop has gone through
    // several since this chunk.
    Run("G.level = 300");
    EXPECT_THAT(lastError, HasSubstr("300 is out of range (0 to 255)"));
    Run("G.nothing = 1");
    EXPECT_THAT(lastError, HasSubstr("Gauge has no writable member 'nothing'"));
}

TEST_F(LuaBindingTest, AnObjectHasOneHandleAndIsSeenDestroyedAtOnce) {
    // The comparison comes before the assignment. The first call finds G nil and only stores the
    // gauge, and the second compares the stored handle with the newly passed one, which sets Same.
    ASSERT_TRUE(Run("function SetGauge(g) if G then Same = (G == g) end G = g end"));
    lua->CallFunction("SetGauge", gauge);
    lua->CallFunction("SetGauge", gauge);
    EXPECT_EQ(Eval("Same"), "true");
    EXPECT_EQ(Eval("IsNull(G)"), "false");
    EXPECT_EQ(Eval("IsNull(nil)"), "true");
    // Destroy only queues the scene object. Scripts see that object as destroyed at once, but the
    // C++ reference to its component stays valid until the frame is stepped.
    ASSERT_TRUE(Run("Object.Destroy(G.gameObject)"));
    EXPECT_TRUE(gauge) << "a deferred destroy keeps the object until the frame ends";
    EXPECT_EQ(Eval("IsNull(G.gameObject)"), "true") << "queued for destruction counts as destroyed";
    EXPECT_FALSE(Run("G.gameObject:SetActive(false)"));
    EXPECT_THAT(lastError, HasSubstr("SceneObject.SetActive: the object was destroyed"));
    EXPECT_EQ(Eval("IsNull(G)"), "false") << "the component itself is not queued";
    // Ending the frame carries out the queued destruction and takes the component with it. From
    // here the script's handle is dead, though tostring can still name its type.
    engine->StepFrames(1);
    EXPECT_FALSE(gauge);
    EXPECT_EQ(Eval("IsNull(G)"), "true");
    EXPECT_FALSE(Run("G:Add(1, 2)"));
    EXPECT_THAT(lastError, HasSubstr("Gauge.Add: the object was destroyed"));
    EXPECT_EQ(Eval("tostring(G)"), "Gauge (destroyed)");
}

// Members a hot script loop has been calling (compiled by the JIT, the member looked up once and
// kept in a local) still check their object on every call.
TEST_F(LuaBindingTest, AMemberKeptByAScriptStillRefusesADestroyedObject) {
    // Hot uses the method in both ways, from a local and looked up through G on each round. Its
    // sum is 125750 from add(G, i, 1), 500 from G:Add(0, 1) and 500 from a scale of 1, which makes
    // 126750.
    ASSERT_TRUE(Run(R"(
        function SetGauge(g) G = g end
        function Hot()
            local add, s = G.Add, 0
            for i = 1, 500 do s = s + add(G, i, 1) + G:Add(0, 1) + G.scale end
            return s
        end
        function CallKept() return Kept(G, 1, 2) end
    )"));
    lua->CallFunction("SetGauge", gauge);
    ASSERT_TRUE(Run("Kept = G.Add"));
    EXPECT_EQ(Eval("Hot()"), "126750");
    EXPECT_EQ(Eval("CallKept()"), "3");
    // Destroys the component at once, with no frame to wait for. Kept and G still hold their Lua
    // values, so the refusals below must come from checking the object at the call.
    engine->DestroyImmediate(Engine::Ref<Engine::Object>(gauge));
    ASSERT_FALSE(gauge);
    struct Case {
        const char* expression;
        const char* error;
    };
    const Case cases[] = {
        {"Hot()", "Gauge.Add: the object was destroyed"},
        {"CallKept()", "Gauge.Add: the object was destroyed"},
        {"G:Add(1, 2)", "Gauge.Add: the object was destroyed"},
        {"G.scale", "Gauge.scale: the object was destroyed"},
        {"G:Measure('x')", "Gauge.Measure: the object was destroyed"},
    };
    // Hot reports Add and not scale because Add is the first member it touches. Matching a
    // substring leaves out the position in front, which depends on the chunk that made the call.
    for (const Case& c : cases) EXPECT_THAT(Eval(c.expression), HasSubstr(c.error)) << c.expression;
}

// What a member refuses as its object or arguments, as scripts are told.
TEST_F(LuaBindingTest, AMemberNamesWhatIsWrongWithItsObjectOrArguments) {
    ASSERT_TRUE(Run("function SetGauge(g) G = g end"));
    lua->CallFunction("SetGauge", gauge);
    struct Case {
        const char* expression;
        const char* expected;
    };
    // An object of another registered type gets a different message from a value that is no object
    // at all. An explicit nil counts as an argument, so it fails on its type and not on the count.
    // The usual Lua conversions hold: '2' is taken as a number, and 12 is measured as the text
    // "12".
    const Case cases[] = {
        {"G.Add(G.gameObject, 1, 2)", "error: eval:1: Gauge.Add needs an instance of Gauge"},
        {"G.Add(newproxy(), 1, 2)",
         "error: eval:1: Gauge.Add needs a Gauge object as its first argument (call methods with ':')"},
        {"G.Add({}, 1, 2)", "error: eval:1: Gauge.Add needs a Gauge object as its first argument (call methods with ':')"},
        {"G.Add('G', 1, 2)", "error: eval:1: Gauge.Add needs a Gauge object as its first argument (call methods with ':')"},
        {"G:Add(1, 2, 3)", "error: eval:1: Gauge.Add takes 2 arguments, not 3"},
        {"G:Add(1, nil)", "error: eval:1: Gauge.Add: argument 2 expects a finite number, got a nil"},
        {"G:Add(1, '2')", "3"},
        {"G:Measure(12)", "2"},
        {"G:Measure({})", "error: eval:1: Gauge.Measure: argument 1 expects a string, got a table"},
        {"G:Measure(true)", "error: eval:1: Gauge.Measure: argument 1 expects a string, got a boolean"},
        {"G:Measure()", "error: eval:1: Gauge.Measure takes 1 arguments, not 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

// A name that is a method on one level and a field or property on another is the method.
TEST_F(LuaBindingTest, AMethodWinsOverAFieldOfTheSameName) {
    auto shadow = go->AddComponent<ShadowGauge>();
    ASSERT_TRUE(shadow);
    // Both labels hold the same text, so a read that wrongly reached the field of the derived
    // object would show "field" instead of the method.
    shadow->label = "field";
    gauge->label = "field";
    ASSERT_TRUE(Run("function Set(g, s) G, S = g, s end"));
    lua->CallFunction("Set", gauge, shadow);
    EXPECT_EQ(Eval("type(S.label)"), "function");
    EXPECT_EQ(Eval("S:label()"), "method");
    EXPECT_EQ(Eval("S.level"), "0");
    // The method belongs to the derived type only, so a plain Gauge still answers with its field.
    EXPECT_EQ(Eval("G.label"), "field");
}

// Properties and fields are read from the object on every read: what C++ writes between two reads
// of a hot loop is what the second one sees.
TEST_F(LuaBindingTest, APropertyWrittenFromCppIsWhatTheNextReadSees) {
    // The loop keeps only the values of its last round. Repeating the reads 500 times makes the
    // loop hot, so a value kept from an earlier read would show up in the result.
    ASSERT_TRUE(Run(R"(
        function SetGauge(g) G = g end
        function Read() local s, l for i = 1, 500 do s, l = G.scale, G.level end return s .. ' ' .. l end
    )"));
    lua->CallFunction("SetGauge", gauge);
    EXPECT_EQ(Eval("Read()"), "1 0");
    struct Case {
        float scale;
        std::uint8_t level;
        const char* read;
    };
    // The floats are exact in binary, so they print without rounding digits, and 255 is the
    // highest level the field can hold.
    const Case cases[] = {{3.5f, 7, "3.5 7"}, {-2, 255, "-2 255"}, {0, 0, "0 0"}};
    for (const Case& c : cases) {
        // The scale goes through its setter and the level straight into the member. Neither write
        // passes through the binding, so Lua has no notice of the change.
        gauge->SetScale(c.scale);
        gauge->level = c.level;
        EXPECT_EQ(Eval("Read()"), c.read);
        EXPECT_EQ(Eval("G.scale .. ' ' .. G.level"), c.read);
    }
}

TEST_F(LuaBindingTest, ScriptFunctionsAreHeldAndComparedByTheirFunction) {
    ASSERT_TRUE(Run(R"(
        function SetGauge(g) G = g end
        Got = {}
        function OnChange(v) Got[#Got + 1] = v end
    )"));
    lua->CallFunction("SetGauge", gauge);
    ASSERT_TRUE(Run("G:SetOnChange(OnChange)"));
    // The call starts in C++, goes through the stored callback and ends in the script function,
    // which appends the value to Got.
    gauge->Change(7);
    EXPECT_EQ(Eval("Got[1]"), "7");

    auto button = go->AddComponent<Engine::Button>();
    ASSERT_TRUE(Run(R"(
        B = G.gameObject:GetComponent(typeof(Button))
        Clicks = 0
        function Click() Clicks = Clicks + 1 end
        B.onClick:AddListener(Click)
        B.onClick:AddListener(function() Clicks = Clicks + 10 end)
    )"));
    // The two listeners add 1 and 10, so the total shows which of them ran: 11 means both ran
    // once.
    button->onClick.Invoke();
    EXPECT_EQ(Eval("Clicks"), "11");
    // Passing Click again must compare equal to the listener added earlier, or the first removal
    // would fail. The second finds nothing left to remove and returns false.
    ASSERT_TRUE(Run("Removed = B.onClick:RemoveListener(Click); Again = B.onClick:RemoveListener(Click)"));
    EXPECT_EQ(Eval("Removed"), "true");
    EXPECT_EQ(Eval("Again"), "false");
    EXPECT_EQ(Eval("B.onClick:ListenerCount()"), "1");
    button->onClick.Invoke();
    EXPECT_EQ(Eval("Clicks"), "21");

    // A listener that fails is logged with its traceback; the others still run.
    ASSERT_TRUE(Run("B.onClick:AddListener(function() error('listener broke') end); B.onClick:AddListener(Click)"));
    // The order is the anonymous listener, the failing one, then Click. The total goes from 21 to
    // 32, so the Click behind the failing listener ran too.
    button->onClick.Invoke();
    EXPECT_EQ(Eval("Clicks"), "32");
    EXPECT_THAT(log.Messages(LogLevel::Error), ::testing::ElementsAre(HasSubstr("lua error: test:1: listener broke")));
}

TEST_F(LuaBindingTest, StaticClassesAndEnumerationsAreGlobals) {
    EXPECT_EQ(Eval("AppConst.AppName"), "qorvn");
    EXPECT_EQ(Eval("AppConst.LuaBundleMode"), "false");
    // The write goes through to the C++ static, not to a script-side entry that hides it.
    ASSERT_TRUE(Run("AppConst.AppVer = '2.0'"));
    EXPECT_EQ(AppConst::AppVer, "2.0");
    // The static outlives this test's Lua state, and the fixture puts back only LuaBundleMode, so
    // the version is set again here for the tests that follow.
    AppConst::AppVer = "1.20200712.0";
    EXPECT_FALSE(Run("AppConst.AppName = 'x'"));
    EXPECT_THAT(lastError, HasSubstr("AppConst.AppName is read-only"));
    EXPECT_EQ(Eval("AppConst.AppName"), "qorvn");
    ASSERT_TRUE(Run("AppConst.MyOwn = 3")) << "scripts may add their own entries";
    EXPECT_EQ(Eval("AppConst.MyOwn"), "3");
    EXPECT_EQ(Eval("PointerButton.Right"), "1");
    // The lookup returns the same class value that the global of that name holds, and an unknown
    // name gives nil instead of an error.
    EXPECT_EQ(Eval("LuaHelper.GetType('Gauge') == Gauge"), "true");
    EXPECT_EQ(Eval("LuaHelper.GetType('Nothing')"), "nil");
    EXPECT_EQ(Eval("type(ResCheckLogic.CloseLoadingWin)"), "function");
}

TEST_F(LuaBindingTest, CoroutinesWaitOnTheEngineAndEndWithTheState) {
    // The body runs at once up to its first wait, so "started" is there before a frame has passed.
    // Go is not defined yet, so it reads as nil and holds the coroutine at waituntil.
    ASSERT_TRUE(Run(R"(
        Steps = {}
        coroutine.start(function(tag)
            Steps[#Steps + 1] = tag
            coroutine.step()
            Steps[#Steps + 1] = "frame"
            coroutine.wait(0.5)
            Steps[#Steps + 1] = "half a second"
            coroutine.waituntil(function() return Go end)
            Steps[#Steps + 1] = "condition"
            coroutine.wait(100)
            Steps[#Steps + 1] = "never"
        end, "started")
    )"));
    EXPECT_EQ(Eval("table.concat(Steps, ',')"), "started");
    engine->StepFrames(1);
    EXPECT_EQ(Eval("table.concat(Steps, ',')"), "started,frame");
    // Enough frames to pass the half second. The list must still stop there, because the condition
    // is not yet true.
    engine->StepFrames(40);
    EXPECT_EQ(Eval("table.concat(Steps, ',')"), "started,frame,half a second");
    Run("Go = true");
    engine->StepFrames(1);
    EXPECT_EQ(Eval("table.concat(Steps, ',')"), "started,frame,half a second,condition");
    // The coroutine is still inside its wait of 100 seconds when the state closes. The long frame
    // that follows would be due to wake it, and nothing may be logged for it.
    lua->Close();
    engine->StepFrames(1, 200.0);
    EXPECT_THAT(log.Messages(LogLevel::Error), ::testing::IsEmpty());
}

// Calls from inside a coroutine read their arguments from, and push their results to, the
// coroutine's own stack: before its first wait and after one, every kind of member works as on
// the main state.
TEST_F(LuaBindingTest, MembersCalledFromACoroutineSeeTheCoroutinesArguments) {
    ASSERT_TRUE(Run("function SetGauge(g) G = g end"));
    lua->CallFunction("SetGauge", gauge);
    // Calls sets the label, scale and callback before it reads them, so its text does not depend
    // on earlier runs. The run on the main state gives the reference for the two runs inside the
    // coroutine.
    ASSERT_TRUE(Run(R"(
        local function Calls()
            G.label = "from a coroutine"
            G.scale = 2.5
            local changed
            G:SetOnChange(function(value) changed = value end)
            G:Change(7)
            return table.concat({tostring(G:Add(1.5, 2)), G:Pad("ab", 4), G:Pick("x"), G.label, tostring(G.scale),
                                 tostring(changed), tostring(typeof(Gauge) == typeof(G)),
                                 tostring(G.gameObject:GetComponent(typeof(Gauge)) == G),
                                 tostring(SceneObject.Find("Dial") == G.gameObject)}, ",")
        end
        Expected = Calls()
        Seen = {}
        coroutine.start(function()
            Seen[1] = Calls()
            coroutine.step()
            Seen[2] = Calls()
            local ok, message = pcall(function() return G:Add(1) end)
            Seen[3] = message
        end)
    )"));
    // Resumes the coroutine after its step. Without this frame only Seen[1] would be filled.
    engine->StepFrames(1);
    EXPECT_EQ(Eval("Expected"), "3.5,ab..,text x,from a coroutine,2.5,7,true,true,true");
    EXPECT_EQ(Eval("Seen[1]"), Eval("Expected"));
    EXPECT_EQ(Eval("Seen[2]"), Eval("Expected"));
    EXPECT_THAT(Eval("Seen[3]"), HasSubstr("Gauge.Add takes 2 arguments, not 1"));
    EXPECT_THAT(log.Messages(LogLevel::Error), ::testing::IsEmpty());
}

TEST_F(LuaBindingTest, TheLooperFiresTheBeatsEveryFrame) {
    // The second Add also passes a table, which the beat hands back as the listener's first
    // argument. Three frames with a step of 2 therefore bring Lates to 6.
    ASSERT_TRUE(Run(R"(
        Updates, Lates = 0, 0
        UpdateBeat:Add(function(dt, udt) Updates = Updates + 1; Dt = dt end)
        LateUpdateBeat:Add(function(self) Lates = Lates + self.step end, {step = 2})
    )"));
    engine->StepFrames(3);
    EXPECT_EQ(Eval("Updates"), "3");
    EXPECT_EQ(Eval("Lates"), "6");
    EXPECT_NE(Eval("Dt"), "0");
}

TEST_F(LuaBindingTest, VectorsAndValueStructsArePassedByValue) {
    ASSERT_TRUE(Run("function SetGauge(g) G = g end"));
    lua->CallFunction("SetGauge", gauge);
    // The sum is made in Lua and converted on assignment, so C++ reads back (2, 3, 4). A plain
    // list of three numbers is accepted as well, but a component that is text is refused.
    ASSERT_TRUE(Run("G.offset = Vector3.New(1, 2, 3) + Vector3.New(1, 1, 1)"));
    EXPECT_EQ(gauge->offset, glm::vec3(2, 3, 4));
    EXPECT_EQ(Eval("G.offset"), "(2.00, 3.00, 4.00)");
    ASSERT_TRUE(Run("G.offset = {7, 8, 9}"));
    EXPECT_EQ(Eval("G.offset.z"), "9");
    EXPECT_FALSE(Run("G.offset = {x = 'a'}"));
}

}  // namespace
}  // namespace Vela::Testing
