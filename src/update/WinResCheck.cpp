/*
 * Shows the state of the resource check to the player and hands the player's answers back.
 * OnCreate binds the widgets and subscribes to the shared ResCheckData, and OnStart starts the
 * check, so OnCreate has to run first or early events would find no listener. Events arrive
 * through RecvDataEvent, while progress is polled from the shared state by OnUpdate. Answers go
 * back as v_UpDataBasicResChoose or as another StartCheckRes call. The window ends by destroying
 * its own scene object.
 */
#include "update/WinResCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDepth.h"
#include "engine/ui/Widgets.h"
#include "update/ClickEventListener.h"
#include "update/LaunchState.h"
#include "update/ShownNumbers.h"
#include "update/TextLines.h"

namespace Vela::Scence::Launch {
namespace {

using Assets::Code::Scripts::Common::ClickEventListener;
using Engine::Ref;
using Engine::SceneObject;

constexpr size_t kWidgetCount = 4;
constexpr size_t kObjectCount = 7;

// Whole MB of a byte count minus what is taken off for display, never below 0.
std::int64_t ShownMB(std::int64_t bytes, int reduce) {
    const float mb = static_cast<float>(bytes) * WinResCheck::kBytesToMB;
    if (!(mb > 0)) return 0;
    // Converting a float beyond the 64-bit range is undefined, hence the cap. The fraction is cut
    // off, not rounded.
    const auto whole = static_cast<std::int64_t>(std::min(mb, 9.0e15f));
    // 5.9 MB with 2 taken off shows as 5 - 2 = 3; with 10 taken off it shows as 0.
    return std::max<std::int64_t>(0, whole - reduce);
}

void SetShown(const Ref<SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetText(const Ref<Engine::Text>& text, std::string value) {
    if (text) text->SetText(std::move(value));
}

// Puts a copy's pivot at its parent's origin: its rectangle, when it has one, is what places it.
void PlaceAtParentOrigin(SceneObject& object) {
    Engine::Transform& transform = object.GetTransform();
    if (Ref<Engine::RectTransform> rect = object.GetComponent<Engine::RectTransform>()) {
        const Engine::Rect parent = rect->ParentRect();
        const glm::vec2 parentMin{parent.x, parent.y};
        const glm::vec2 parentSize{parent.width, parent.height};
        const glm::vec2 anchorMin = parentMin + rect->anchorMin * parentSize;
        const glm::vec2 anchorMax = parentMin + rect->anchorMax * parentSize;
        // The anchored position counts from the anchor point, so its negative brings the pivot to
        // the origin. In a parent with x = -50 and width 100, anchors at 0 lie at -50 and the
        // position becomes 50.
        rect->SetAnchoredPosition(-(anchorMin + (anchorMax - anchorMin) * rect->pivot));
    }
    // For a copy without a rectangle this alone places it.
    transform.SetLocalPosition(glm::vec3(0.0f));
    transform.SetLocalScale(glm::vec3(1.0f));
}

}  // namespace

void WinResCheck::OnCreate() {
    // Elements are bound by position, so their order in the list is fixed. With any other count
    // none is bound, and SetText and SetSlider then pass over the widgets that are null.
    if (m_NeedUseWidget.size() == kWidgetCount) {
        m_ResInfoText = Engine::RefCast<Engine::Text>(m_NeedUseWidget[0]);
        m_VerText = Engine::RefCast<Engine::Text>(m_NeedUseWidget[1]);
        m_ResSlider = Engine::RefCast<Engine::Slider>(m_NeedUseWidget[2]);
        m_UpdateText = Engine::RefCast<Engine::Text>(m_NeedUseWidget[3]);
    } else {
        Engine::Log::Error("资源检查界面操作控件的数量不对，请检查目前数量是" +
                           std::to_string(m_NeedUseWidget.size()));
    }
    if (m_NeedUseObject.size() == kObjectCount) {
        m_LoadEffectRoot = m_NeedUseObject[0];
        m_ConfirmAlert = m_NeedUseObject[1];
        m_ErrorAlert = m_NeedUseObject[2];
        m_ConfirmUpdate = m_NeedUseObject[3];
        m_CancelUpdate = m_NeedUseObject[4];
        m_ReTryNet = m_NeedUseObject[5];
        m_FollowEff = m_NeedUseObject[6];
    } else {
        Engine::Log::Error("引用对象数量不对，请检查目前数量是" + std::to_string(m_NeedUseObject.size()));
    }
    if (m_LoadEffectRoot) m_effectTrans = m_LoadEffectRoot->GetComponent<Engine::RectTransform>();
    // Through a handle: an event that comes after the window is gone finds nobody.
    LaunchState::Get().info.SetDataChangeEventCB([self = Ref<WinResCheck>(this)](const std::string& name) {
        if (WinResCheck* window = self.Get()) window->RecvDataEvent(name);
    });
}

void WinResCheck::OnStart() {
    LaunchState::Get().logic.StartCheckRes();
    CreatEffectObj();
}

void WinResCheck::OnUpdate() {
    // Counts updates, not seconds: with m_timeMax at 3 the code below runs on every third update,
    // and with 1 or less on each one.
    if (--m_time > 0) return;
    const ResCheckData& info = LaunchState::Get().info;
    // While the lock is set, tips and bar come straight from the shared state and download records
    // are not drawn, so the two sources do not overwrite each other.
    if (info.v_SetUpdateVal_Tips_Lock) {
        SetTips(info.v_ForceReflash_WinResCheck_Tips_Content);
        SetSlider(info.v_UnZipProgress);
    } else {
        SetUpdateVal(info.v_ForceReflash_SetUpdateVal_Tips_Content);
    }
    m_time = m_timeMax;
}

void WinResCheck::CreatEffectObj() {
    if (!m_FollowEff || !m_LoadEffectRoot) return;
    Ref<SceneObject> effect = Engine::Instantiate(*m_FollowEff, m_LoadEffectRoot);
    if (!effect) return;
    PlaceAtParentOrigin(*effect);
    effect->AddComponent<Engine::UIDepth>();
}

void WinResCheck::SetUpdateVal(const std::string& record) {
    // A record already shown is skipped, so a change of v_FinshDownSize alone redraws nothing
    // until a new record comes.
    if (record.empty() || record == m_curStr) return;
    std::int32_t fileBytes = 0;
    const std::vector<std::string_view> fields = SplitFields(record);
    // The second field is the byte count of the file in progress: "a|1048576" gives 1048576.
    // Without a readable count 0 is used, and the finished files still show.
    if (std::optional<std::int32_t> parsed = fields.size() > 1 ? ParseInt32(fields[1]) : std::nullopt) {
        fileBytes = *parsed;
    } else {
        Engine::Log::Warning("download progress without a byte count: " + record);
    }
    const ResCheckData& info = LaunchState::Get().info;
    const std::int64_t received = info.v_FinshDownSize + fileBytes;
    // m_ReduceUIShowSize lowers both shown numbers; the bar is worked out from the full byte
    // counts and does not change with it.
    const std::int64_t done = ShownMB(received, m_ReduceUIShowSize);
    const std::int64_t total = ShownMB(info.v_NeedDownSize, m_ReduceUIShowSize);
    SetTips("正在更新资源...（" + GroupedTwoDecimals(static_cast<double>(done)) + "M / " +
            GroupedTwoDecimals(static_cast<double>(total)) + "M)");
    // Nothing to fetch means no known share done: the bar stays empty rather than dividing by 0.
    const double share = info.v_NeedDownSize > 0
                             ? static_cast<double>(received) / static_cast<double>(info.v_NeedDownSize)
                             : 0.0;
    // With 3000000 bytes finished, 1000000 of the current file and 8000000 needed, the share is
    // 0.5. The clamp holds the bar at full when more arrives than was planned.
    SetSlider(static_cast<float>(std::clamp(share, 0.0, 1.0)));
    // Stored for a record without a byte count as well, so its warning is not logged again at each
    // poll.
    m_curStr = record;
}

void WinResCheck::SetTips(const std::string& text) {
    SetText(m_ResInfoText, text);
}

void WinResCheck::SetSlider(float value) {
    if (!m_ResSlider) return;
    // The shared state is writable by scripts: a NaN never reaches the bar.
    m_ResSlider->SetValue(std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f);
}

void WinResCheck::ShowUpdateTips() {
    ShowUpdateTips(LaunchState::Get().info.v_NeedDownSize);
}

void WinResCheck::ShowUpdateTips(std::int64_t bytes) {
    ResCheckData& info = LaunchState::Get().info;
    // OnUpdate reads these same two values, so the new total and a finished size of 0 must be in
    // place before progress is drawn.
    info.v_NeedDownSize = bytes;
    info.v_FinshDownSize = 0;
    // The floor of 0.01 also covers 0 bytes: with m_MoreThanSize at 0, an empty download still
    // brings up the question.
    const float size = std::max(static_cast<float>(bytes) * kBytesToMB, 0.01f);
    if (size > static_cast<float>(m_MoreThanSize)) {
        SetShown(m_ConfirmAlert, true);
        SetText(m_UpdateText, "本次更新需要下载<color=#f6e778ff> " +
                                  GroupedTwoDecimals(size - static_cast<float>(m_ReduceUIShowSize)) +
                                  "M </color>的资源，是否更新？");
        // Both buttons share this handler, and BtnEvent tells them apart by the clicked object's
        // name. The handle, unlike a plain pointer, gives null once the window is gone.
        const auto answer = [self = Ref<WinResCheck>(this)](Ref<SceneObject> clicked,
                                                            const Engine::PointerEventData& data) {
            if (WinResCheck* window = self.Get()) window->BtnEvent(clicked, data);
        };
        if (auto confirm = ClickEventListener::Get(m_ConfirmUpdate)) confirm->onClick = answer;
        if (auto cancel = ClickEventListener::Get(m_CancelUpdate)) cancel->onClick = answer;
    } else {
        SetShown(m_ConfirmAlert, false);
        // Small downloads are not asked about: the confirm button is passed on as if it had been
        // clicked, so the answer takes the same route as a real click.
        BtnEvent(m_ConfirmUpdate, Engine::PointerEventData{});
    }
}

void WinResCheck::BtnEvent(Ref<SceneObject> clicked, const Engine::PointerEventData&) {
    SetShown(m_ConfirmAlert, false);
    // The answer rests on the object's name: if the confirm object is null or not named
    // kConfirmName, even the automatic answer above counts as a refusal, 1 instead of 0.
    const bool confirmed = clicked && clicked->Name() == kConfirmName;
    LaunchState::Get().info.v_UpDataBasicResChoose = confirmed ? 0 : 1;
}

void WinResCheck::ShowErrorAlert() {
    SetShown(m_ErrorAlert, true);
    if (auto retry = ClickEventListener::Get(m_ReTryNet))
        retry->onClick = [self = Ref<WinResCheck>(this)](Ref<SceneObject> clicked,
                                                         const Engine::PointerEventData& data) {
            if (WinResCheck* window = self.Get()) window->ClickNetRetry(clicked, data);
        };
}

void WinResCheck::ClickNetRetry(Ref<SceneObject>, const Engine::PointerEventData&) {
    // Hidden before the check restarts: if a NetError event came during StartCheckRes, hiding
    // afterwards would take away the alert it had just shown.
    SetShown(m_ErrorAlert, false);
    LaunchState::Get().logic.StartCheckRes();
}

// Names are compared in turn and one without a branch is logged as an error, so an event that
// needs no action still needs its own branch, as "HasFullRes" has.
void WinResCheck::RecvDataEvent(const std::string& name) {
    if (name == ResCheckEvent::ApkUnZipFinsh) {
        LaunchState::Get().logic.StartCompareSandBoxVerAndApkVer();
    } else if (name == "HasFullRes") {
        // Known, and nothing to show.
    } else if (name == ResCheckEvent::WinResFinshStartGame) {
        WinResFinshStartGame();
    } else if (name == ResCheckEvent::ShowUpdateTips) {
        ShowUpdateTips();
    } else if (name == ResCheckEvent::NetError) {
        ShowErrorAlert();
    } else if (name == ResCheckEvent::UpdateVerText) {
        SetText(m_VerText, LaunchState::Get().info.v_PerVer);
    } else {
        Engine::Log::Error(name + "事件未处理");
    }
}

void WinResCheck::WinResFinshStartGame() {
    DestroyDelay();
}

void WinResCheck::DestroyDelay() {
    // The finish event arrives in a callback that runs inside this window's code; waiting for the
    // end of the frame lets those calls return before the object goes.
    StartTask(DestroyAtEndOfFrame());
}

Engine::Task WinResCheck::DestroyAtEndOfFrame() {
    co_await Engine::EndOfFrame();
    Destory();
}

// Destroys the object this component belongs to, at once. No member may be used after the call, so
// it has to stay the last step here and in its callers.
void WinResCheck::Destory() {
    Owner().GetEngine().DestroyImmediate(Owner());
}

void WinResCheck::OnInitFinsh() {
    Destory();
}

}  // namespace Vela::Scence::Launch
