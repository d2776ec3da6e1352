// Script-driven views: windows call their module, alerts hand back a result, items and entity
// views call the callbacks a script registered.

#include <gmock/gmock.h>

#include "LuaFixture.h"
#include "lua/View/EntityView.h"
#include "lua/View/LuaAlert.h"
#include "lua/View/LuaItem.h"
#include "lua/View/LuaWindow.h"

namespace Vela::Testing {
namespace {

using Common::View::LuaAlert;
using Common::View::LuaItem;
using Common::View::LuaWindow;
using Engine::LogLevel;
using Fight::View::EntityView;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// window(name) builds a module table whose six functions log their own name; Awake adds the
// lengths of its two list arguments and the name of its component's object, and OnEnable asserts
// that it gets no arguments. Calls is looked up as a global at every note, so assigning a fresh
// table restarts the log.
constexpr const char* kRecorder = R"LUA(
    Calls = {}
    local function note(name) Calls[#Calls + 1] = name end
    local function window(name)
        local m = {}
        for _, f in ipairs({"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnDestroy"}) do
            m[f] = function(a, b, c)
                note(name .. "." .. f .. (f == "Awake" and ("(" .. #a .. "," .. #b .. "," .. c.gameObject.name .. ")") or ""))
                if f == "OnEnable" then assert(a == nil and b == nil and c == nil) end
            end
        end
        return m
    end
    WinBag = window("WinBag")
    WinAlert = window("WinAlert")
    function Note(name) return function(...) note(name) end end
    Calls = {}
)LUA";

// Joins the log without clearing it; a test that wants a fresh start runs "Calls = {}" itself.
std::string Calls(LuaTest& test) { return test.Eval("table.concat(Calls, ' ')"); }

class LuaViewTest : public LuaTest {
protected:
    // The modules must exist before a test adds a window, since adding one already resolves its
    // module name.
    void SetUp() override { Start(kRecorder); }
};

// The "(Clone)" suffix is dropped for the module name only: Awake still sees the object's full
// name.
TEST_F(LuaViewTest, AWindowCallsItsModuleNamedAfterTheObjectInOrder) {
    auto win = Engine::SceneObject::Create("WinBag(Clone)");
    auto widget = win->AddComponent<LuaItem>();
    (void)widget;
    auto window = win->AddComponent<LuaWindow>();
    EXPECT_EQ(window->m_WinName, "WinBag");
    engine->StepFrames(1);
    // Raised after the first frame, so that frame logs Start alone and the second adds the single
    // Update.
    window->m_IsNeedUpdate = true;
    engine->StepFrames(1);
    // Deactivating logs OnDisable here, which leaves only OnDestroy for the destruction that
    // follows.
    win->SetActive(false);
    engine->DestroyImmediate(win);
    EXPECT_EQ(Calls(*this), "WinBag.Awake(0,0,WinBag(Clone)) WinBag.OnEnable WinBag.Start WinBag.Update "
                            "WinBag.OnDisable WinBag.OnDestroy");
    EXPECT_THAT(log.Messages(LogLevel::Error), IsEmpty());
}

// Both "(Clone)" suffixes are stripped, not just the last one.
TEST_F(LuaViewTest, AWindowAfterCloseLogsEveryMissingCall) {
    auto win = Engine::SceneObject::Create("WinBag(Clone)(Clone)");
    auto window = win->AddComponent<LuaWindow>();
    EXPECT_EQ(window->m_WinName, "WinBag");
    lua->Close();
    // Capturing starts after Close, so the list holds just the two calls that destroying a still
    // active window attempts.
    Engine::LogCapture scoped;
    engine->DestroyImmediate(win);
    EXPECT_THAT(scoped.Messages(LogLevel::Error), ElementsAre("WinBag.OnDisable 不存在", "WinBag.OnDestroy 不存在"));
}

TEST_F(LuaViewTest, AnAlertHandsItsResultToTheCallbackBeforeOnDestroy) {
    auto win = Engine::SceneObject::Create("WinAlert");
    auto alert = win->AddComponent<LuaAlert>();
    lua->CallFunction("SetAlert", alert);
    ASSERT_TRUE(Run(R"(
        function Result(text) Calls[#Calls + 1] = "result[" .. text .. "]" end
    )"));
    lua->CallFunction("Init", alert);
    // Reads the argument back through GetAlertArg to show that initAlert stored it along with the
    // callback.
    ASSERT_TRUE(Run("function Init(a) a:initAlert('question', Result); Arg = a:GetAlertArg() end"));
    lua->CallFunction("Init", alert);
    EXPECT_EQ(Eval("Arg"), "question");
    // Drops what opening the alert logged, leaving the closing sequence alone.
    Run("Calls = {}");
    engine->DestroyImmediate(win);
    EXPECT_EQ(Calls(*this), "WinAlert.OnDisable result[] WinAlert.OnDestroy") << "no SetCBStr: an empty result";
}

TEST_F(LuaViewTest, ItemAndEntityCallbacksFollowTheirFlags) {
    auto go = Engine::SceneObject::Create("Item");
    auto item = go->AddComponent<LuaItem>();
    auto view = go->AddComponent<EntityView>();
    ASSERT_TRUE(Run(R"LUA(
        function Register(item, view)
            item:SetEnableCB(Note("item.enable"))
            item:SetUpdateCB(Note("item.update"))
            item:SetLateUpdateCB(Note("item.late"))
            item:SetDestroyCB(Note("item.destroy"))
            view:SetStartCB(function(c) Calls[#Calls + 1] = "view.start(" .. c.gameObject.name .. ")" end)
            view:SetUpdateCB(Note("view.update"))
            view:SetLateUpdateCB(Note("view.late"))
        end
        function Late(item) item:SetStartCB(Note("item.start")) end
    )LUA"));
    // Registered before the first frame, so the view's start callback is still in time.
    lua->CallFunction("Register", item, view);
    engine->StepFrames(1);
    EXPECT_EQ(Calls(*this), "view.start(Item)") << "no flags: no updates";
    lua->CallFunction("Late", item);
    // One flag on each component: item.late and view.update stay silent although their callbacks
    // are set.
    item->m_IsNeedUpdate = true;
    view->m_IsNeedLateUpdate = true;
    Run("Calls = {}");
    engine->StepFrames(1);
    EXPECT_EQ(Calls(*this), "item.update view.late") << "a start callback set after the first frame never runs";
    Run("Calls = {}");
    // The item still holds a destroy callback when Lua goes away, and destroying the object must
    // cope with that.
    lua->Close();
    engine->DestroyImmediate(go);
    EXPECT_TRUE(lua->IsLuaRun() == false);
}

}  // namespace
}  // namespace Vela::Testing
