#pragma once
// A scroll view: content larger than its viewport, moved by dragging, the mouse wheel or its
// scrollbars. After a drag the content keeps moving with `inertia`, slowing by
// `decelerationRate` per second; content dragged past its edges is pulled back (`Elastic`, with
// `elasticity` the time it takes), stopped at them (`Clamped`), or left (`Unrestricted`).
// A scrollbar's handle is sized by how much of the content shows and placed by the value.

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {

class RectTransform;
class Scrollbar;

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable {
public:
    static constexpr std::string_view kTypeName = "Scrollbar";
    Scrollbar();

    Ref<RectTransform> handleRect;
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
    float value = 0;         // 0..1
    float size = 0.2f;       // 0..1: the handle's share of the bar
    int numberOfSteps = 0;   // 0 or 1: any value; otherwise values snap to that many steps
    UiEvent<float> onValueChanged;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetSize(float s);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& data);
    int Axis() const;
    bool Reversed() const;
};

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public EventHandler {
public:
    static constexpr std::string_view kTypeName = "ScrollRect";
    ScrollRect();

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    UiEvent<glm::vec2> onValueChanged;

    glm::vec2 Velocity() const { return m_velocity; }
    void SetVelocity(glm::vec2 v);
    void StopMovement() { m_velocity = glm::vec2(0.0f); }
    bool Dragging() const { return m_dragging; }
    // 0 at the left / bottom end of the content, 1 at the right / top.
    glm::vec2 NormalizedPosition();
    void SetNormalizedPosition(glm::vec2 position);
    void SetNormalizedPosition(int axis, float value);

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;
    void OnEnable() override;
    void OnLateUpdate() override;

private:
    RectTransform* ViewRect() const;
    void UpdateBounds();
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentAnchoredPosition(glm::vec2 position);
    bool LocalCursor(const PointerEventData& data, glm::vec2& local) const;
    void UpdateScrollbars(glm::vec2 normalized);
    void ListenToScrollbars();

    Rect m_viewBounds{}, m_contentBounds{};
    Rect m_prevViewBounds{}, m_prevContentBounds{};
    glm::vec2 m_prevPosition{0.0f};
    glm::vec2 m_velocity{0.0f};
    glm::vec2 m_pointerStart{0.0f}, m_contentStart{0.0f};
    bool m_dragging = false;
    bool m_scrolling = false;
    bool m_hasPrev = false;
    ObjectId m_listenedHorizontal, m_listenedVertical;
};

}  // namespace Vela::Engine
