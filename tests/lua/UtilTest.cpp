// The scripts' utility surface through real Lua: conversions, hashing, the cipher, files, JSON,
// calls into scripts, and what failures look like (a log line and nil; md5file's Lua error).

#include <gmock/gmock.h>

#include <fstream>
#include <thread>

#include "LuaFixture.h"
#include "engine/animation/Animation.h"
#include "engine/core/Application.h"
#include "engine/ui/Text.h"
#include "engine/ui/ScrollRect.h"
#include "lua/util/TweenToLua.h"
#include "lua/util/Util.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {
namespace {

using Engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Starts Lua before each test, so a test can go straight to Run and Eval. Calling TakeErrors after
// an expression ties the log lines to that expression, which lets the table tests check that one
// bad call gives exactly one line.
class UtilTest : public LuaTest {
protected:
    void SetUp() override { Start(); }
    // Errors logged since the last call.
    std::vector<std::string> TakeErrors() {
        auto all = log.Messages(LogLevel::Error);
        // The log hands out its whole list each time, so the copy starts at the count seen before:
        // with 3 seen and 5 logged, the last two are returned. This relies on the list not
        // shrinking during a test.
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seenErrors), all.end());
        seenErrors = all.size();
        return fresh;
    }
    size_t seenErrors = 0;
};

// Eval gives results as text, so numbers, booleans and nil are compared as strings. In the tables
// of bad input the result is nil throughout, and `expected` holds the log line instead.
struct EvalCase {
    const char* expression;
    const char* expected;
};

// Some rules the rows pin down: Uid takes what follows the last underscore, or the whole text if
// there is none. Int rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A true
// converts to 1 and nil to 0, without a log line. Float keeps two decimals. A Lua buffer keeps its
// zero byte, hence the length of 3.
TEST_F(UtilTest, ConversionsAndTexts) {
    const EvalCase cases[] = {
        {"Util.Uid('srv_3_10086')", "10086"},
        {"Util.Uid('nounderscore')", "nounderscore"},
        {"Util.Uid('ends_')", ""},
        {"Util.StringContains('hello world', 'o w')", "true"},
        {"Util.StringContains('hello', 'xyz')", "false"},
        {"Util.md5('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"Util.md5('金币')", "7402599bc6350c095fb3ca545d950480"},
        {"Util.Int(12)", "12"},
        {"Util.Int(2.5)", "2"},
        {"Util.Int(3.5)", "4"},
        {"Util.Int(-2.5)", "-2"},
        {"Util.Int(' -42 ')", "-42"},
        {"Util.Int(true)", "1"},
        {"Util.Int(nil)", "0"},
        {"Util.Int(2147483647)", "2147483647"},
        {"Util.Long(2147483648)", "2147483648"},
        {"Util.Long('-9000000000')", "-9000000000"},
        {"Util.Float(1.234)", "1.23"},
        {"Util.Float('2.345')", "2.35"},
        {"Util.Float('1e2')", "100"},
        {"Util.Float(7)", "7"},
        {"Util.CheckEnvironment()", "true"},
        {"Util.CheckRuntimeFile()", "0"},
        {"Util.ConvertToLuaBuffer('a\\0b'):len()", "3"},
        {"Util.GetTime() > 1700000000000", "true"},
        {"Util.IsMainThread", "true"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    // Checked once after the loop: none of the good conversions may log an error.
    EXPECT_THAT(TakeErrors(), ElementsAre());
}

// Texts that are no number, overflow or are not finite: nil and one log line each, no Lua error.
TEST_F(UtilTest, ConversionsOfBadInputAreNilWithALogLine) {
    // The range rows sit right at the edge: 2147483648 is one above the largest 32-bit integer,
    // which the test before accepts, and 2^63 is one above the largest 64-bit one. 1e300 is finite
    // as a Lua number but too large for a float. Text is stricter than numbers: Int rounds 2.5 but
    // refuses '12.5'. Bytes that cannot be printed appear in the message as \x escapes.
    const EvalCase cases[] = {
        {"Util.Int('abc')", "Util.Int: \"abc\" is not a whole number"},
        {"Util.Int('12.5')", "Util.Int: \"12.5\" is not a whole number"},
        {"Util.Int('')", "Util.Int: \"\" is not a whole number"},
        {"Util.Int('+-1')", "Util.Int: \"+-1\" is not a whole number"},
        {"Util.Int(2147483648)", "Util.Int: the number 2147483648 is out of range"},
        {"Util.Int('99999999999')", "Util.Int: \"99999999999\" is out of range"},
        {"Util.Int(0/0)", "Util.Int: cannot convert a non-finite number"},
        {"Util.Long(1/0)", "Util.Long: cannot convert a non-finite number"},
        {"Util.Long(2^63)", "Util.Long: the number 9223372036854775808.000000 is out of range"},
        {"Util.Long('99999999999999999999')", "Util.Long: \"99999999999999999999\" is out of range"},
        {"Util.Int({})", "Util.Int: cannot convert a table"},
        {"Util.Float('x1')", "Util.Float: \"x1\" is not a number"},
        {"Util.Float(1e300)", "Util.Float: cannot convert a non-finite or overflowing number"},
        {"Util.Float('nan')", "Util.Float: cannot convert a non-finite or overflowing number"},
        {"Util.Int('\\1\\255')", "Util.Int: \"\\x01\\xff\" is not a whole number"},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), "nil");
        // ElementsAre with one string demands exactly one line with exactly this text, so a second
        // line or changed wording fails.
        EXPECT_THAT(TakeErrors(), ElementsAre(c.expected));
    }
}

TEST_F(UtilTest, EncryptThenDecryptReturnsTheText) {
    // The text mixes multi-byte characters, spaces and punctuation, so the round trip has to work
    // on bytes rather than characters.
    ASSERT_TRUE(Run(R"(
        plain = "金币 120, level 7 & more"
        secret = Util.Encrypt(plain, "k3y_8chr")
        back = Util.Decrypt(secret, "k3y_8chr")
    )")) << lastError;
    EXPECT_EQ(Eval("back == plain"), "true");
    // The cipher works in blocks of 8 bytes and each byte becomes two hex digits. The 26 bytes of
    // this text are padded to 32, which gives 64 digits.
    EXPECT_EQ(Eval("#secret % 16"), "0");
    EXPECT_EQ(Eval("secret:find('^[0-9A-F]+$') ~= nil"), "true");
    // Key and IV are both the key's bytes: a fixed vector (as `openssl enc -des-cbc` gives it).
    EXPECT_EQ(Eval("Util.Encrypt('hello', '12345678')"), "B31A98651AB0ABE4");
    // Encrypt writes upper-case digits, but Decrypt takes lower-case ones as well.
    EXPECT_EQ(Eval("Util.Decrypt('b31a98651ab0abe4', '12345678')"), "hello");
    // The secret of an empty text is itself not empty, since padding fills a block. Decrypt relies
    // on that and refuses an empty secret, as the bad input test shows.
    EXPECT_EQ(Eval("Util.Decrypt(Util.Encrypt('', '12345678'), '12345678')"), "");
    EXPECT_THAT(TakeErrors(), ElementsAre());
}

TEST_F(UtilTest, ScriptsMayReplaceTheDefaultKey) {
    // KEY can be assigned from a script, and reading it back gives the new value. Both directions
    // must use the same key, so a script has to replace it before it encrypts.
    ASSERT_TRUE(Run("Util.KEY = 'abcdefgh'")) << lastError;
    EXPECT_EQ(Eval("Util.KEY"), "abcdefgh");
    EXPECT_EQ(Eval("Util.Decrypt(Util.Encrypt('x', Util.KEY), Util.KEY)"), "x");
}

TEST_F(UtilTest, DecryptOfBadInputIsNilWithALogLine) {
    // The position in the message counts from 0, so the Z is at 14. Ten digits are 5 bytes and so
    // no whole block; no digits at all are refused in the same way. A wrong key is noticed by the
    // padding it leaves. The last key has 3 + 3 + 2 = 8 bytes, yet is refused because they are not
    // all ASCII.
    const EvalCase cases[] = {
        {"Util.Decrypt('ABC', '12345678')", "Util.Decrypt: the text has an odd number of hex digits (3)"},
        {"Util.Decrypt('B31A98651AB0ABZ4', '12345678')", "Util.Decrypt: the text is not hex (at position 14)"},
        {"Util.Decrypt('', '12345678')", "Util.Decrypt: the text is not a whole number of 8-byte blocks"},
        {"Util.Decrypt('B31A98651A', '12345678')", "Util.Decrypt: the text is not a whole number of 8-byte blocks"},
        {"Util.Decrypt('B31A98651AB0ABE4', '87654321')",
         "Util.Decrypt: the text does not decrypt with this key (bad padding)"},
        {"Util.Decrypt('B31A98651AB0ABE4', '1234567')", "Util.Decrypt: the key must be 8 ASCII characters, got 7 bytes"},
        {"Util.Decrypt('B31A98651AB0ABE4', '123456789')",
         "Util.Decrypt: the key must be 8 ASCII characters, got 9 bytes"},
        {"Util.Encrypt('x', '')", "Util.Encrypt: the key must be 8 ASCII characters, got 0 bytes"},
        {"Util.Encrypt('x', '金币12')", "Util.Encrypt: the key must be 8 ASCII characters"},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), "nil");
        EXPECT_THAT(TakeErrors(), ElementsAre(c.expected));
    }
}

TEST_F(UtilTest, Md5FileHashesTheBytesOrRaisesAnError) {
    // The length of 7 keeps the zero byte and what follows it. A reader that stopped at the zero
    // would hash only 3 bytes and miss the expected value.
    const std::string data("abc\0def", 7);
    std::ofstream(folder.Path() / "data.bin", std::ios::binary) << data;
    std::filesystem::create_directories(folder.Path() / "afolder");
    ASSERT_TRUE(Run("root = '" + folder.Path().string() + "/'")) << lastError;
    EXPECT_EQ(Eval("Util.md5file(root .. 'data.bin')"), Qorvn::Util::md5(data));
    // A folder is its own case next to a missing file, because on some platforms it can be opened
    // and only the reading fails.
    for (const char* name : {"missing.bin", "afolder"}) {
        SCOPED_TRACE(name);
        // Here the failure is a Lua error and not nil: Run returns false and the message, with the
        // file's name in it, is in lastError.
        EXPECT_FALSE(Run("Util.md5file(root .. '" + std::string(name) + "')"));
        EXPECT_THAT(lastError, HasSubstr("md5file() fail, error:"));
        EXPECT_THAT(lastError, HasSubstr(name));
    }
    // An empty file is no failure: it has the hash of the empty text.
    std::ofstream(folder.Path() / "empty.bin");
    EXPECT_EQ(Eval("Util.md5file(root .. 'empty.bin')"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(UtilTest, FilesRoundTripAndFailuresAreLogged) {
    ASSERT_TRUE(Run("root = '" + folder.Path().string() + "/'")) << lastError;
    EXPECT_EQ(Eval("Util.WriteFile(root .. 'note.txt', '第一行\\nsecond')"), "true");
    // Writes a shorter text over a longer one. If the file were not cut to its new length, the
    // rest of the first text would follow "short".
    EXPECT_EQ(Eval("Util.WriteFile(root .. 'note.txt', 'short')"), "true");
    EXPECT_EQ(Eval("Util.GetFileText(root .. 'note.txt')"), "short");
    std::filesystem::create_directories(folder.Path() / "afolder");
    // Makes sure the successful calls logged nothing, so the three lines taken below belong to the
    // three failures.
    EXPECT_THAT(TakeErrors(), ElementsAre());
    EXPECT_EQ(Eval("Util.GetFileText(root .. 'afolder')"), "nil");
    EXPECT_EQ(Eval("Util.GetFileText(root .. 'missing.txt')"), "nil");
    EXPECT_EQ(Eval("Util.WriteFile(root .. 'afolder', 'x')"), "false");
    auto errors = TakeErrors();
    ASSERT_EQ(errors.size(), 3u);
    for (auto& error : errors) EXPECT_THAT(error, ::testing::StartsWith("Util."));
    // The failed write must leave the folder standing and not put a file in its place.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "afolder"));
}

TEST_F(UtilTest, JsonDecodeAndEncode) {
    // The decoded array becomes a Lua table counted from 1, so the object, third in the list, is
    // a[3].
    EXPECT_EQ(Eval("Util.JsonDecode('{\"a\":[1,2,{\"b\":\"金\"}]}').a[3].b"), "金");
    EXPECT_EQ(Eval("Util.JsonEncode({1, 2, 3})"), "[1,2,3]");
    EXPECT_EQ(Eval("Util.JsonDecode(Util.JsonEncode({name = 'x'})).name"), "x");
    EXPECT_THAT(TakeErrors(), ElementsAre());
    // Covers text cut short, empty text, a trailing comma, bytes that are not UTF-8, an argument
    // that is no text, and a function, which JSON cannot express.
    for (const char* bad : {"Util.JsonDecode('{\"a\":')", "Util.JsonDecode('')", "Util.JsonDecode('[1,]')",
                            "Util.JsonDecode('\\255\\254')", "Util.JsonDecode(42)", "Util.JsonEncode(print)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Eval(bad), "nil");
        auto errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        // Only the start of the line is checked, so the wording of the details may change.
        EXPECT_THAT(errors[0], ::testing::StartsWith("Util.Json"));
    }
}

TEST_F(UtilTest, CallMethodReachesTheScripts) {
    ASSERT_TRUE(Run("Shop = {} function Shop.Open() opened = (opened or 0) + 1 end "
                    "function Shop.Price(n) return n * 2 end "
                    "function Shop.Two(a, b) pair = a .. '+' .. b end"))
        << lastError;
    ASSERT_TRUE(Run("Util.CallMethod('Shop', 'Open')")) << lastError;
    Qorvn::Util::CallMethod("Shop", "Open");
    // One call came from the script and one from C++, and both reach the same Lua function.
    EXPECT_EQ(Eval("opened"), "2");
    // The two texts differ so that swapped arguments would show.
    Qorvn::Util::CallMethod("Shop", "Two", std::string("a"), std::string("b"));
    EXPECT_EQ(Eval("pair"), "a+b");
    EXPECT_EQ(Qorvn::Util::InvokeMethod<float>("Shop", "Price", 2.5f), 5.0f);
}

// Only the call without arguments reports the absent manager. `before` is therefore taken after
// it, and the equal count at the end shows that the calls with arguments and InvokeMethod stay
// silent; InvokeMethod then returns 0.
TEST_F(UtilTest, CallMethodWithoutTheLuaManager) {
    AppFacade::Instance().RemoveManager(ManagerName::Lua);
    Qorvn::Util::CallMethod("Shop", "Open");
    EXPECT_TRUE(log.Contains("luaMgr == null"));
    const auto before = log.Messages().size();
    Qorvn::Util::CallMethod("Shop", "Open", 1.0f);
    Qorvn::Util::CallMethod("Shop", "Open", 1.0f, std::string("x"));
    EXPECT_EQ(Qorvn::Util::InvokeMethod<float>("Shop", "Price"), 0.0f);
    EXPECT_EQ(log.Messages().size(), before);
}

TEST_F(UtilTest, EnvironmentFacts) {
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::ViaLocalAreaNetwork);
    EXPECT_EQ(Eval("tostring(Util.NetAvailable) .. tostring(Util.IsWifi)"), "truetrue");
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::ViaCarrierDataNetwork);
    // A carrier network is available but is not Wi-Fi, so this step separates the two properties.
    EXPECT_EQ(Eval("tostring(Util.NetAvailable) .. tostring(Util.IsWifi)"), "truefalse");
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    EXPECT_EQ(Eval("tostring(Util.NetAvailable) .. tostring(Util.IsWifi)"), "falsefalse");
    // Starts as true, so the false checked below must have come from the thread. The join makes
    // the write visible before the value is read.
    bool elsewhere = true;
    std::thread([&] { elsewhere = Qorvn::Util::IsMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(Qorvn::Util::IsMainThread());
}

TEST_F(UtilTest, LookupAndClearing) {
    ASSERT_TRUE(Run(R"(
        root = SceneObject.Create("Root", nil)
        local body = SceneObject.Create("Body", root)
        SceneObject.Create("Fx_hand", body)
        SceneObject.Create("Fx_head", root)
        SceneObject.Create("Tail", root)
        mounts = {}
        names = Util.GetMounts(root, mounts)
    )")) << lastError;
    // The names come in pairs: the object's name, then its path from the root. Fx_head comes first
    // although Body was created before it, so nearer levels are searched first. Body and Tail are
    // not picked.
    EXPECT_EQ(Eval("table.concat(names, ',')"), "Fx_head,Fx_head,Fx_hand,Body/Fx_hand");
    EXPECT_EQ(Eval("#mounts .. mounts[1].name .. mounts[2].name"), "2Fx_headFx_hand");
    EXPECT_EQ(Eval("Util.Child(root, 'Body/Fx_hand').name"), "Fx_hand");
    // Peer looks beside the given object and not below it: Tail is a sibling of Body.
    EXPECT_EQ(Eval("Util.Peer(Util.Child(root, 'Body'), 'Tail').name"), "Tail");
    EXPECT_EQ(Eval("Util.Child(root, 'Nope')"), "nil");
    // Removes the children from the second one on, so of Body, Fx_head and Tail only Body remains.
    // The count is read after a frame, when the removed children are gone.
    ASSERT_TRUE(Run("Util.ClearSecondChild(root)")) << lastError;
    engine->Frame();
    EXPECT_EQ(Eval("root.childCount .. root:GetChild(0).name"), "1Body");
    ASSERT_TRUE(Run("Util.ClearChild(root)")) << lastError;
    engine->Frame();
    EXPECT_EQ(Eval("root.childCount"), "0");
}

TEST_F(UtilTest, AnimationStates) {
    auto object = Engine::SceneObject::Create("Hero");
    auto animation = object->AddComponent<Engine::Animation>();
    animation->AddClip({"idle", 1.5f, Engine::WrapMode::Loop});
    animation->AddClip({"attack", 0.8f, Engine::WrapMode::Once});
    EXPECT_EQ(Qorvn::Util::DumpAniStates(animation), "idle|attack");
    // Nothing here calls Play; after three frames the clip added first is running, and its state
    // shows a time above 0.
    engine->StepFrames(3);
    auto idle = Qorvn::Util::GetAniState(animation, "idle");
    EXPECT_EQ(idle.name, "idle");
    EXPECT_FLOAT_EQ(idle.length, 1.5f);
    EXPECT_TRUE(idle.enabled);
    EXPECT_GT(idle.time, 0.0f);
    // An unknown name gives an empty state and not an error, so callers can tell by the empty
    // name.
    EXPECT_EQ(Qorvn::Util::GetAniState(animation, "missing").name, "");
    ASSERT_TRUE(Run("hero = SceneObject.Find('Hero') ani = hero:GetComponent('Animation')")) << lastError;
    EXPECT_EQ(Eval("Util.DumpAniStates(ani)"), "idle|attack");
    // 0.8 has no exact float form. Lua holds the float's value as a double and prints 14
    // significant digits, which brings the difference to light.
    EXPECT_EQ(Eval("Util.GetAniState(ani, 'attack').length"), "0.80000001192093");
}

TEST_F(UtilTest, DigitalScrollCountsTheLabelUp) {
    auto object = Engine::SceneObject::Create("Coins");
    auto label = object->AddComponent<Engine::Text>();
    label->SetText("金币 120");
    ASSERT_TRUE(Run("label = SceneObject.Find('Coins'):GetComponent('Text') "
                    "TweenToLua.DigitalScroll(label, 120, 150, 1, function() done = label.text end)"))
        << lastError;
    // Checks a point on the way: every number from 120 to 150 starts with 1, and the text must no
    // longer be the initial one.
    engine->StepFrames(10);
    const std::string midway = label->text;
    EXPECT_THAT(midway, ::testing::StartsWith("金币 1"));
    EXPECT_NE(midway, "金币 120");
    engine->StepFrames(60);
    EXPECT_EQ(label->text, "金币 150");
    // The callback stored the label's text as it ran, so this shows that the final number is set
    // before the callback is called.
    EXPECT_EQ(Eval("done"), "金币 150");
    // Words glued to a number go with it; the count is appended.
    label->SetText("x 12kg y");
    // Taking "12kg" out of the text leaves the spaces on both sides of it, hence the two spaces in
    // the expected result.
    Qorvn::TweenToLua::DigitalScroll(label, 0, 3, 0.1f);
    engine->StepFrames(20);
    EXPECT_EQ(label->text, "x  y3");
}

TEST_F(UtilTest, ListenChangeAddsAndRemovesTheCallback) {
    ASSERT_TRUE(Run(R"(
        local view = SceneObject.Create("List", nil)
        scroll = view:AddComponent(typeof(ScrollRect))
        moved = 0
        Util.ListenChange(scroll, function(...) moved = moved + 1; args = select('#', ...) end, true)
    )")) << lastError;
    auto scroll = Engine::SceneObject::Find("List")->GetComponent<Engine::ScrollRect>();
    // The event carries a vector, but the script's callback is called without arguments:
    // select('#', ...) gives 0.
    scroll->onValueChanged.Invoke(glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(Eval("moved .. ',' .. args"), "1,0");
    // A nil callback removes the listener even though the last argument is still true. The second
    // Invoke would otherwise raise `moved` to 2.
    ASSERT_TRUE(Run("Util.ListenChange(scroll, nil, true)")) << lastError;
    scroll->onValueChanged.Invoke(glm::vec2(0.1f, 0.1f));
    EXPECT_EQ(Eval("moved"), "1");
}

}  // namespace
}  // namespace Vela::Testing
