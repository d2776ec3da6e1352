/*
 * Receives the UI events of one object and forwards each to its script handlers through Send, with
 * the object as first argument. Pointer down, exit and up share the press position, press time and
 * exit flag, from which the release derives taps, long presses and the final press state. Widget
 * values are read from sibling components at the moment an event arrives, not tracked for changes.
 * After each Send that may be followed by more work, the result decides whether the members may
 * still be touched.
 */
#include "lua/events/LuaUiEventListener.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "lua/events/Deliver.h"

namespace UIEventModule {

using namespace Vela::Engine;

namespace {
constexpr std::uint32_t kEveryEvent = kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick |
                                      kBeginDrag | kDrag | kEndDrag | kDrop | kScroll | kSelect | kDeselect |
                                      kUpdateSelected | kSubmit;
}  // namespace

LuaUiEventListener::LuaUiEventListener() : EventHandler(kEveryEvent) {}

// The argument types are deduced from the handler alone, as type_identity_t keeps args out of
// deduction; the literal 1 thus converts to whatever the handler declares.
template <class... A>
bool LuaUiEventListener::Send(const Callback<void(GameObject, A...)>& handler, std::string_view key,
                              const std::type_identity_t<A>&... args) {
    return Deliver(*this, handler, _luaFunDic, key, OwnerRef(), args...);
}

Ref<LuaUiEventListener> LuaUiEventListener::Get(GameObject go) {
    if (!go) return {};
    if (Ref<LuaUiEventListener> listener = go->GetComponent<LuaUiEventListener>()) return listener;
    return go->AddComponent<LuaUiEventListener>();
}

// One clock serves both the double-click window and the press duration, so the stored times can be
// compared with it directly.
double LuaUiEventListener::Now() const { return Owner().GetEngine().RealTimeSinceStartup(); }

void LuaUiEventListener::SetClickCd(float val) {
    // A NaN window would make every click a single one without saying why.
    if (!std::isfinite(val)) {
        Log::Error("LuaUiEventListener.SetClickCd needs a finite number of seconds");
        return;
    }
    _clickCd = val;
}

void LuaUiEventListener::OnPointerEnter(PointerEventData& data) { Send(onPointerEnter, "onPointerEnter", data); }

void LuaUiEventListener::OnPointerExit(PointerEventData& data) {
    // The flag is written only if the listener outlived its exit handlers; the next release reads
    // it to report 3 instead of 2.
    if (Send(onPointerExit, "onPointerExit", data)) isExit = true;
}

void LuaUiEventListener::OnPointerDown(PointerEventData& data) {
    // Position and time are stored before any handler runs, as OnPointerUp measures against them.
    lastPos = data.position;
    _curPointerEnterTime = Now();
    if (!Send(onPointerDown, "onPointerDown", data)) return;
    // Forgets exits from before this press, so that only leaving during the press counts.
    isExit = false;
    Send(onPress, "onPress", 1);
}

void LuaUiEventListener::OnPointerUp(PointerEventData& data) {
    // The extras of pointer up are filed under "OnPointerUp", unlike the handler's own name.
    if (!Send(onPointerUp, "OnPointerUp", data)) return;
    CurPos = data.position;
    const glm::vec2 moved = CurPos - lastPos;
    // Comparing squares avoids a root. A move of (18, 20) gives 324 + 400 = 724 and is a tap; (18,
    // 24) gives exactly 900 and is not.
    if (glm::dot(moved, moved) < kTapDistanceSquared) {
        if (!Send(onSimpleTap, "onSimpleTap", data)) return;
        const double now = Now();
        // A press at 10.0 released at 12.5 lasted 2.5 seconds and counts as long; one released at
        // exactly 12.0 does not. The tap handlers have already run by then, so a long press is
        // reported in addition to the tap.
        if (now - _curPointerEnterTime > kLongPressSeconds) {
            _curPointerEnterTime = now;
            Ref<LuaUiEventListener> alive(this);
            // A long press has no extra handlers.
            if (const PointerHandler longPress = onLongPress) longPress(OwnerRef(), data);
            // This handler was called directly and not through Send, so the listener's survival
            // has to be checked here before onPress is read.
            if (!alive) return;
        }
    }
    // Comes last for every release the listener survives, whether or not it was a tap.
    Send(onPress, "onPress", isExit ? 3 : 2);
}

void LuaUiEventListener::OnPointerClick(PointerEventData& data) {
    const double now = Now();
    // With the default 0.2, clicks at 5.00 and 5.15 give a single and then a double click. A third
    // at 5.30 is a double click again, because each click moves the reference time. A window of
    // zero or less turns double clicks off.
    const bool doubleClick = _clickCd > now - curClickTime;
    curClickTime = now;
    // A double click replaces the second onClick; the first click of the pair was already
    // delivered as a single one.
    const bool alive = doubleClick ? Send(onDoubleClick, "onDoubleClick", data) : Send(onClick, "onClick", data);
    // The toggle's state is reported after either kind of click, and the component is looked up
    // only when someone listens.
    if (!alive || !onToggleChanged) return;
    if (Ref<Toggle> toggle = Owner().GetComponent<Toggle>()) Send(onToggleChanged, "onToggleChanged", toggle->isOn);
}

void LuaUiEventListener::OnBeginDrag(PointerEventData& data) { Send(onBeginDrag, "onBeginDrag", data); }

void LuaUiEventListener::OnDrag(PointerEventData& data) {
    if (!Send(onDrag, "onDrag", data)) return;
    // The widgets on the object took the drag before this listener when they come first; their
    // values are read after it either way.
    if (onSliderChanged)
        if (Ref<Slider> slider = Owner().GetComponent<Slider>())
            if (!Send(onSliderChanged, "onSliderChanged", slider->value)) return;
    // Reached also when no slider handler is set or the object has no slider, so both widgets can
    // report from one drag.
    if (onScrollbarChanged)
        if (Ref<Scrollbar> scrollbar = Owner().GetComponent<Scrollbar>())
            Send(onScrollbarChanged, "onScrollbarChanged", scrollbar->value);
}

void LuaUiEventListener::OnEndDrag(PointerEventData& data) { Send(onEndDrag, "onEndDrag", data); }
void LuaUiEventListener::OnDrop(PointerEventData& data) { Send(onDrop, "onDrop", data); }
void LuaUiEventListener::OnScroll(PointerEventData& data) { Send(onScroll, "onScroll", data); }

void LuaUiEventListener::OnSubmit() {
    const PointerEventData blank;
    Send(onSubmit, "onSubmit", blank);
}

// Reports the dropdown's value at the moment of selection, whether or not it differs from the last
// one reported.
void LuaUiEventListener::OnSelect() {
    if (!onDrapDownChanged) return;
    if (Ref<Dropdown> dropdown = Owner().GetComponent<Dropdown>())
        Send(onDrapDownChanged, "onDrapDownChanged", dropdown->value);
}

// Sends the current text without comparing it to the previous one, so a handler can get the same
// text repeatedly while the field stays selected.
void LuaUiEventListener::SendInputText() {
    if (!onInputFieldChanged) return;
    if (Ref<InputField> input = Owner().GetComponent<InputField>())
        Send(onInputFieldChanged, "onInputFieldChanged", input->text);
}

void LuaUiEventListener::OnUpdateSelected() { SendInputText(); }
void LuaUiEventListener::OnDeselect() { SendInputText(); }

void LuaUiEventListener::OnDestroy() {
    // The loop takes only handlers of one type, as a braced list needs a single element type;
    // those with other signatures are reset one by one below. A new handler member has to be added
    // to one of the two groups.
    for (auto* handler : {&onBeginDrag, &onDrag, &onDrop, &onEndDrag, &onClick, &onDoubleClick, &onPointerEnter,
                          &onPointerExit, &onScroll, &onPointerDown, &onPointerUp, &onSimpleTap, &onLongPress,
                          &onSubmit})
        handler->Reset();
    onPress.Reset();
    onToggleChanged.Reset();
    onSliderChanged.Reset();
    onScrollbarChanged.Reset();
    onDrapDownChanged.Reset();
    onInputFieldChanged.Reset();
    _luaFunDic.Clear();
}

}  // namespace UIEventModule
