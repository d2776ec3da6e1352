/*
 * Turns pointer, wheel and scrollbar input into the anchored position of a content rectangle
 * inside a viewport, and draws scrollbar handles by moving their anchors. Everything on the scroll
 * view's side rests on two rectangles in the viewport's space, measured afresh by UpdateBounds
 * before offsets or normalized values are worked out. Drag and wheel events move the content at
 * once, while the late update does the rest: spring, inertia, velocity tracking, scrollbars and
 * change events. Scrollbars report back through a listener, and are themselves updated without
 * notification so the two do not drive each other in a loop.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace Vela::Engine {
namespace {

// Eases `current` towards `target` like a critically damped spring taking about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Keeps omega finite when the caller passes a zero or negative time.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step has reached or passed the target from the side it started on. Landing
    // exactly there leaves a velocity of zero, so the spring never swings to the other side.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = deltaTime > 0 ? (output - target) / deltaTime : 0;
    }
    return output;
}

// How far content pulled `overStretching` past its edge shows: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
    // Written as a negated test so that a NaN view size is caught along with zero and negative
    // ones, before the division below.
    if (!(viewSize > 0)) return 0;
    // The result approaches viewSize but never reaches it, and keeps the sign of the pull. With a
    // view of 100, a pull of 100 shows as (1 - 1/1.55) * 100, about 35.5.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---- scrollbar ---------------------------------------------------------------------------------

Scrollbar::Scrollbar() {
    // Repeats the events Selectable asks for and adds the two drag ones that this class overrides.
    SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kSelect | kDeselect | kMove | kInitializePotentialDrag | kDrag);
}

// The result indexes glm vectors: 0 is x, 1 is y.
int Scrollbar::Axis() const {
    return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft ? 0 : 1;
}
bool Scrollbar::Reversed() const {
    return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

// Both public setters end here. NaN and infinity are dropped, leaving the old value. With 5 steps
// the stops are 0, 0.25, 0.5, 0.75 and 1, so 0.3 becomes round(1.2) / 4 = 0.25. Listeners hear
// only a value that differs after clamping and snapping, so dragging within one step is silent.
void Scrollbar::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;
    float clamped = std::clamp(v, 0.0f, 1.0f);
    if (numberOfSteps > 1) clamped = std::round(clamped * float(numberOfSteps - 1)) / float(numberOfSteps - 1);
    const bool changed = clamped != value;
    value = clamped;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value);
}

void Scrollbar::SetSize(float s) {
    if (!std::isfinite(s)) return;
    size = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

// The handle travels over the part of the bar it does not cover, hence value * (1 - size). Value
// 0.25 with size 0.2 spans 0.2 to 0.4; on a reversed bar it is mirrored to 0.6 to 0.8. Anchors on
// the other axis are kept as they are.
void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    const int axis = Axis();
    float start = value * (1 - size);
    if (Reversed()) start = 1 - start - size;
    glm::vec2 min = handle->anchorMin, max = handle->anchorMax;
    min[axis] = start;
    max[axis] = start + size;
    handle->SetAnchorMin(min);
    handle->SetAnchorMax(max);
}

// A false result means no position was found, and the value stays as it was. The reversed
// directions mirror the fraction, matching the mirroring in UpdateVisuals.
void Scrollbar::UpdateFromPointer(const PointerEventData& data) {
    float n;
    if (Detail::PointerAlongArea(*this, handleRect, data, Axis(), size, n)) SetValue(Reversed() ? 1 - n : n);
}

void Scrollbar::OnPointerDown(PointerEventData& data) {
    // The base class goes first so the press selects the bar and shows its pressed state before
    // value listeners run.
    Selectable::OnPointerDown(data);
    if (data.button == PointerButton::Left && IsInteractable()) UpdateFromPointer(data);
}

void Scrollbar::OnDrag(PointerEventData& data) {
    if (data.button == PointerButton::Left && IsInteractable()) UpdateFromPointer(data);
}

// The press itself already moved the handle, so the drag should follow from the first movement.
void Scrollbar::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

// ---- scroll view -------------------------------------------------------------------------------

ScrollRect::ScrollRect() : EventHandler(kInitializePotentialDrag | kBeginDrag | kDrag | kEndDrag | kScroll) {}

// Can still return null when there is neither a viewport nor a RectTransform on the owner; callers
// check for it.
RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* view = viewport.Get()) return view;
    return Owner().GetComponent<RectTransform>().Get();
}

void ScrollRect::SetVelocity(glm::vec2 v) {
    if (Finite(v)) m_velocity = v;
}

// Measures both rectangles from the current transforms. The results go stale as soon as the
// content moves, so code that moves it calls this again. Without a view the old bounds stay;
// without content the content bounds become empty.
void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    if (!view) return;
    m_viewBounds = view->GetRect();
    RectTransform* c = content.Get();
    if (!c) {
        m_contentBounds = {};
        return;
    }
    // The content's corners in the viewport's own space.
    const glm::mat4 toView = glm::inverse(view->GetTransform().LocalToWorldMatrix());
    // Starts inverted so the first corner sets both ends. Taking the extremes of all corners gives
    // an upright box even when the content is rotated relative to the view.
    glm::vec2 lo{std::numeric_limits<float>::max()}, hi{std::numeric_limits<float>::lowest()};
    for (const glm::vec3& corner : c->WorldCorners()) {
        const glm::vec2 p(toView * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    Rect bounds{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    // Content smaller than the view counts as the view's size, placed by the content's pivot.
    for (int axis = 0; axis < 2; ++axis) {
        float& position = axis == 0 ? bounds.x : bounds.y;
        float& extent = axis == 0 ? bounds.width : bounds.height;
        const float viewExtent = axis == 0 ? m_viewBounds.width : m_viewBounds.height;
        if (extent < viewExtent) {
            // Padding is shared out by pivot. A view 100 wide with content 60 wide and pivot 0.5
            // moves the left edge by 20; pivot 1 on the vertical axis puts all the padding below,
            // so short content rests at the top. Afterwards the content is never smaller than the
            // view, which the offset and normalized sums rely on.
            position -= (viewExtent - extent) * c->pivot[axis];
            extent = viewExtent;
        }
    }
    m_contentBounds = bounds;
}

// Returns the correction that would close a gap between the view's edge and the content's, once
// the content has moved by `delta` from where UpdateBounds last saw it. With the view at 0 to 100
// and the content starting at x = 10, the result is -10. Zero means the view is covered, the axis
// is switched off, or movement is unrestricted. The 0.001 margin keeps rounding noise from
// counting as a gap.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset{0.0f};
    if (movementType == MovementType::Unrestricted) return offset;
    const glm::vec2 viewMin{m_viewBounds.x, m_viewBounds.y};
    const glm::vec2 viewMax = viewMin + glm::vec2(m_viewBounds.width, m_viewBounds.height);
    const glm::vec2 min = glm::vec2(m_contentBounds.x, m_contentBounds.y) + delta;
    const glm::vec2 max = min + glm::vec2(m_contentBounds.width, m_contentBounds.height);
    if (horizontal) {
        const float minOffset = viewMin.x - min.x, maxOffset = viewMax.x - max.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        const float minOffset = viewMin.y - min.y, maxOffset = viewMax.y - max.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

// A switched-off axis keeps its present coordinate, whatever the caller asked for. Bounds are
// refreshed after a real move so later steps in the same frame measure from the new place.
void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
    RectTransform* c = content.Get();
    if (!c || !Finite(position)) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    if (position != c->anchoredPosition) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

bool ScrollRect::LocalCursor(const PointerEventData& data, glm::vec2& local) const {
    RectTransform* view = ViewRect();
    return view && RectTransform::ScreenPointToLocalPointInRectangle(*view, data.position, Canvas::CameraOf(Owner()), local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    // Pressing on moving content stops it, even if no drag follows.
    if (data.button == PointerButton::Left) m_velocity = glm::vec2(0.0f);
}

// Records where the cursor and the content were, both of which OnDrag measures from. If the cursor
// cannot be mapped into the view, the drag does not start.
void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    if (!LocalCursor(data, m_pointerStart)) return;
    m_contentStart = content->anchoredPosition;
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!m_dragging || data.button != PointerButton::Left || !content) return;
    glm::vec2 cursor;
    if (!LocalCursor(data, cursor)) return;
    UpdateBounds();
    // Worked from the drag's start rather than the last event, so rounding and edge corrections do
    // not build up and the content stays under the cursor.
    glm::vec2 position = m_contentStart + (cursor - m_pointerStart);
    const glm::vec2 offset = CalculateOffset(position - content->anchoredPosition);
    // Puts the content exactly on the edge, which is the whole answer for Clamped. Elastic then
    // gives back a reduced part: pulled 100 past the edge of a 100-wide view, it sits about 35.5
    // past it.
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, m_viewBounds.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, m_viewBounds.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    // The velocity is left alone, so OnLateUpdate carries the content on from the speed gathered
    // during the drag.
    if (data.button == PointerButton::Left) m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    glm::vec2 delta = data.scrollDelta;
    // The wheel turned down scrolls the content up.
    delta.y *= -1;
    // With a single axis enabled, the stronger wheel direction drives it, so a sideways wheel
    // still scrolls a vertical list. A delta of (3, -1) becomes (0, 3).
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    const float sensitivity = std::isfinite(scrollSensitivity) ? scrollSensitivity : 1.0f;
    glm::vec2 position = content->anchoredPosition + delta * sensitivity;
    // Only Clamped stops at the edge here. Elastic content may be wheeled past it and is pulled
    // back by OnLateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition);
    SetContentAnchoredPosition(position);
    // Lasts until the end of the next OnLateUpdate, where it makes the elastic pull three times
    // slower.
    m_scrolling = true;
}

void ScrollRect::OnEnable() { ListenToScrollbars(); }

// Run on enable and again every late update, so a bar assigned later is picked up. The remembered
// id keeps the same bar from being given a second listener each frame. The listener looks the
// scroll view up when called and does nothing if it is gone.
void ScrollRect::ListenToScrollbars() {
    Ref<ScrollRect> self(this);
    auto listen = [&](Ref<Scrollbar>& bar, ObjectId& listened, int axis) {
        if (!bar || bar.Id() == listened) return;
        listened = bar.Id();
        bar->onValueChanged.AddListener([self, axis](float v) {
            if (ScrollRect* scroll = self.Get()) scroll->SetNormalizedPosition(axis, v);
        });
    };
    listen(horizontalScrollbar, m_listenedHorizontal, 0);
    listen(verticalScrollbar, m_listenedVertical, 1);
}

glm::vec2 ScrollRect::NormalizedPosition() {
    UpdateBounds();
    glm::vec2 normalized{0.0f};
    for (int axis = 0; axis < 2; ++axis) {
        const float contentMin = axis == 0 ? m_contentBounds.x : m_contentBounds.y;
        const float viewMin = axis == 0 ? m_viewBounds.x : m_viewBounds.y;
        const float hidden = (axis == 0 ? m_contentBounds.width - m_viewBounds.width : m_contentBounds.height - m_viewBounds.height);
        // Nothing is hidden, so there is no range to divide by and the answer is simply one end or
        // the other.
        if (hidden <= 0.001f) normalized[axis] = viewMin > contentMin + 0.001f ? 1.0f : 0.0f;
        else normalized[axis] = (viewMin - contentMin) / hidden;
    }
    return normalized;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    SetNormalizedPosition(0, position.x);
    SetNormalizedPosition(1, position.y);
}

// Inverse of NormalizedPosition for one axis. With 200 hidden, the view starting at 0 and the
// content at -20, a value of 0.5 wants the content at -100 and so moves it by -80. The value is
// not clamped, so one outside 0 to 1 places the content past its edge.
void ScrollRect::SetNormalizedPosition(int axis, float value) {
    if (axis < 0 || axis > 1 || !std::isfinite(value) || !content) return;
    UpdateBounds();
    const float contentMin = axis == 0 ? m_contentBounds.x : m_contentBounds.y;
    const float viewMin = axis == 0 ? m_viewBounds.x : m_viewBounds.y;
    const float hidden = axis == 0 ? m_contentBounds.width - m_viewBounds.width : m_contentBounds.height - m_viewBounds.height;
    const float wantedMin = viewMin - value * hidden;
    glm::vec2 position = content->anchoredPosition;
    position[axis] += wantedMin - contentMin;
    // Set directly: a scrollbar may drive an axis the user cannot drag.
    if (std::fabs(position[axis] - content->anchoredPosition[axis]) > 0.001f) {
        content->SetAnchoredPosition(position);
        // Leftover inertia would otherwise carry the content away from the place just asked for.
        m_velocity[axis] = 0;
        UpdateBounds();
    }
}

void ScrollRect::UpdateScrollbars(glm::vec2 normalized) {
    auto show = [&](Scrollbar* bar, int axis) {
        if (!bar) return;
        const float contentExtent = axis == 0 ? m_contentBounds.width : m_contentBounds.height;
        const float viewExtent = axis == 0 ? m_viewBounds.width : m_viewBounds.height;
        // A view of 100 over content of 400 gives a handle a quarter of the bar long; empty
        // content gives a full one.
        bar->SetSize(contentExtent > 0 ? std::clamp(viewExtent / contentExtent, 0.0f, 1.0f) : 1.0f);
        bar->SetValueWithoutNotify(normalized[axis]);
    };
    show(horizontalScrollbar.Get(), 0);
    show(verticalScrollbar.Get(), 1);
}

// The order matters: move the content, derive the drag velocity from the previous position,
// refresh the scrollbars, notify, and only then store the new previous state.
void ScrollRect::OnLateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    ListenToScrollbars();
    UpdateBounds();
    const float deltaTime = static_cast<float>(Owner().GetEngine().UnscaledDeltaTime());
    const glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    // The content coasts or springs back only while not held. A zero time step is skipped because
    // the velocity sums divide by it.
    if (!m_dragging && deltaTime > 0 && (offset != glm::vec2(0.0f) || m_velocity != glm::vec2(0.0f))) {
        glm::vec2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = m_velocity[axis];
                const float smoothTime = std::isfinite(elasticity) ? elasticity * (m_scrolling ? 3.0f : 1.0f) : 0.1f;
                position[axis] = SmoothDamp(c->anchoredPosition[axis], c->anchoredPosition[axis] + offset[axis], speed, smoothTime, deltaTime);
                // Speeds under one unit per second are dropped so the motion settles instead of
                // creeping on.
                if (std::fabs(speed) < 1) speed = 0;
                m_velocity[axis] = speed;
            } else if (inertia) {
                const float rate = std::isfinite(decelerationRate) ? std::clamp(decelerationRate, 0.0f, 1.0f) : 0.135f;
                // Raising the rate to the elapsed time makes the slowdown independent of frame
                // rate: at 0.135, a speed of 1000 falls to 135 after one second, however many
                // frames that took.
                m_velocity[axis] *= std::pow(rate, deltaTime);
                if (std::fabs(m_velocity[axis]) < 1) m_velocity[axis] = 0;
                position[axis] += m_velocity[axis] * deltaTime;
            } else {
                m_velocity[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition);
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && inertia && deltaTime > 0) {
        const glm::vec2 newVelocity = (c->anchoredPosition - m_prevPosition) / deltaTime;
        // Blends towards the latest speed instead of taking it whole, so one jerky frame does not
        // decide the throw. A 0.02 s frame moves it a fifth of the way; frames of 0.1 s or more
        // replace it.
        m_velocity += (newVelocity - m_velocity) * std::min(1.0f, deltaTime * 10);
    }
    const bool changed = !m_hasPrev || m_viewBounds != m_prevViewBounds || m_contentBounds != m_prevContentBounds ||
                         c->anchoredPosition != m_prevPosition;
    // Scrollbars follow every frame (one may have been attached since); listeners hear changes.
    const glm::vec2 normalized = NormalizedPosition();
    UpdateScrollbars(normalized);
    if (changed) {
        Ref<ScrollRect> alive(this);
        // The first pass only records a starting state, so appearing on screen is not reported as
        // a scroll.
        if (m_hasPrev) onValueChanged.Invoke(normalized);
        // A listener may have destroyed the scroll rect, or destroyed or replaced its content.
        if (!alive) return;
        // Stored after the listeners ran, so a move one of them makes through
        // SetNormalizedPosition counts as seen and does not raise another event next frame.
        m_prevViewBounds = m_viewBounds;
        m_prevContentBounds = m_contentBounds;
        RectTransform* now = content.Get();
        if (now) m_prevPosition = now->anchoredPosition;
        m_hasPrev = now != nullptr;
    }
    m_scrolling = false;
}

}  // namespace Vela::Engine
