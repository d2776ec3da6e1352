#pragma once
// Automatic layout: elements that state their sizes, groups that place their children, and
// fitters that size their own rectangle. Nothing is laid out when a value changes: the change
// marks its hierarchy, and the engine's layout phase lays out each marked hierarchy once per
// frame — first widths (sizes bottom-up, then rectangles top-down), then heights, so a height may
// depend on a width.
//
// Every rectangle has a minimum, a preferred and a flexible size per axis: what its layout
// components say (a `LayoutElement` wins over a group), or nothing (0, 0, 0).

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/Component.h"

namespace Vela::Engine {

class RectTransform;
struct LayoutContext;

struct LayoutSizes {
    float min = 0;
    float preferred = 0;
    float flexible = 0;
};

// Where a group puts its children when they do not fill it: 0 upper left ... 8 lower right.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A component that takes part in layout. Sizes are reported per axis (0 = width, 1 = height).
// Layout changes rectangles only: these calls never create, destroy, move, activate or enable
// anything, since the pass walks a plan of the tree kept from earlier passes.
class LayoutBehaviour : public Component {
public:
    static constexpr std::string_view kTypeName = "LayoutBehaviour";

    // Bottom-up: works out this object's sizes along `axis`; its children's are known.
    virtual void CalculateLayout(const LayoutContext& context, int axis) {
        (void)context;
        (void)axis;
    }
    // Top-down: sets rectangles along `axis` (its children's, or its own for a fitter).
    virtual void SetLayout(const LayoutContext& context, int axis) {
        (void)context;
        (void)axis;
    }
    // This component's say on the sizes; a negative value says nothing.
    virtual LayoutSizes Sizes(int axis) const {
        (void)axis;
        return {-1, -1, -1};
    }
    // Higher wins where two components of one object say something.
    virtual int Priority() const { return 0; }
    // Fitters set their own rectangle before the groups of the same object place the children.
    virtual bool SizesItself() const { return false; }
    // Whether `CalculateLayout` and `SetLayout` do anything: groups and fitters do; elements
    // (which only state sizes) do not, and a pass need not call them.
    virtual bool ControlsLayout() const { return false; }
};

// Combines what the layout components of one object say along an axis: for each of the three
// sizes the highest priority that says something wins; missing and broken values count as 0.
class LayoutSizeVote {
public:
    void Add(const LayoutBehaviour& behaviour, int priority, int axis) {
        if (!behaviour.IsActiveAndEnabled()) return;
        const LayoutSizes sizes = behaviour.Sizes(axis);
        const float said[3] = {sizes.min, sizes.preferred, sizes.flexible};
        for (int i = 0; i < 3; ++i) {
            if (!(said[i] >= 0) || priority <= m_priorities[i]) continue;
            m_values[i] = said[i];
            m_priorities[i] = priority;
        }
    }
    LayoutSizes Result() const {
        LayoutSizes out{NonNegative(m_values[0]), NonNegative(m_values[1]), NonNegative(m_values[2])};
        out.preferred = out.min > out.preferred ? out.min : out.preferred;
        return out;
    }

private:
    static float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

    float m_values[3] = {0, 0, 0};
    int m_priorities[3] = {INT_MIN, INT_MIN, INT_MIN};
};

// The sizes of a rectangle, from its object's layout components.
LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis);
// The anchor (on both ends) a group gives the children it places along an axis: their parent's
// left edge and its top.
constexpr float LayoutGroupAnchor(int axis) {
    return axis == 0 ? 0.0f : 1.0f;
}

// States its object's sizes; `ignoreLayout` keeps it out of its parent's group.
class LayoutElement : public LayoutBehaviour {
public:
    static constexpr std::string_view kTypeName = "LayoutElement";

    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    LayoutSizes Sizes(int axis) const override;
    int Priority() const override { return 1; }
};

// What the groups share: padding (left, right, top, bottom), alignment and the children they
// place.
class LayoutGroup : public LayoutBehaviour {
public:
    static constexpr std::string_view kTypeName = "LayoutGroup";

    int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    LayoutSizes Sizes(int axis) const override { return m_sizes[axis]; }
    bool ControlsLayout() const override { return true; }

protected:
    RectTransform& OwnRect() const;
    float Padding(int axis) const {
        return axis == 0 ? float(paddingLeft + paddingRight) : float(paddingTop + paddingBottom);
    }
    float PaddingStart(int axis) const { return axis == 0 ? float(paddingLeft) : float(paddingTop); }
    float Alignment(int axis) const;
    // Where content of `required` size starts along `axis` of a group `size` long, after padding
    // and alignment.
    float StartOffset(int axis, float required, float size) const;

    std::array<LayoutSizes, 2> m_sizes{};
};

// Places its children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "HorizontalOrVerticalLayoutGroup";

    float spacing = 0;
    bool childControlWidth = true, childControlHeight = true;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool reverseArrangement = false;

    void CalculateLayout(const LayoutContext& context, int axis) override;
    void SetLayout(const LayoutContext& context, int axis) override;

protected:
    virtual bool IsVertical() const = 0;

private:
    LayoutSizes ChildSizes(const LayoutContext& context, int child, int axis) const;
    // Places the children along the group's own axis from child `from` on, the first at `position`.
    template <int Axis>
    void PlaceAlongOwnAxis(const LayoutContext& context, std::size_t from, float position, float minToPreferred,
                           float flexibleShare);
    // The group's own values, which what it keeps between passes was worked out with.
    struct Settings {
        int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
        TextAnchor childAlignment = TextAnchor::UpperLeft;
        float spacing = NAN;
        bool controlWidth = false, controlHeight = false, expandWidth = false, expandHeight = false;
        bool reverse = false;
        bool operator==(const Settings&) const = default;
    };
    Settings CurrentSettings() const;
    std::array<Settings, 2> m_sizedWith;

    // What `CalculateLayout(axis)` found, for the `SetLayout(axis)` that follows it in the same
    // layout pass: layout changes rectangles only, never which children there are or, within one
    // axis, the sizes they ask for. Children are nodes of the pass's plan.
    std::vector<int> m_children, m_freshChildren;
    std::array<std::vector<LayoutSizes>, 2> m_childSizes;
    // Grows when the children change; per axis, the children `m_childSizes` were read for. While
    // they stay the same, a pass after a few changes reads afresh only the sizes of the children
    // it marked.
    std::uint64_t m_childrenVersion = 0;
    std::array<std::uint64_t, 2> m_sizedChildren{~std::uint64_t{0}, ~std::uint64_t{0}};
    // Along the group's own axis: where each child's cell started last time, what the placement
    // depended on besides the children's sizes, and (for the pass named) the first child whose
    // sizes may have changed since. The children before it keep their places.
    struct Terms {
        float start = NAN, minToPreferred = NAN, flexibleShare = NAN;
        std::size_t count = 0;
        bool operator==(const Terms&) const = default;
    };
    std::array<std::vector<float>, 2> m_cellStarts;
    std::array<std::vector<LayoutSizes>, 2> m_totalsBefore;
    std::array<std::vector<std::size_t>, 2> m_controlledChildren;  // indices of children that lay out
    std::array<Terms, 2> m_terms;
    std::array<std::uint64_t, 2> m_sizedInPass{};
    std::array<std::size_t, 2> m_firstChanged{};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    static constexpr std::string_view kTypeName = "HorizontalLayoutGroup";

protected:
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    static constexpr std::string_view kTypeName = "VerticalLayoutGroup";

protected:
    bool IsVertical() const override { return true; }
};

// Places its children in cells of one size, row by row or column by column.
enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "GridLayoutGroup";

    glm::vec2 cellSize{100, 100};
    glm::vec2 spacing{0, 0};
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void CalculateLayout(const LayoutContext& context, int axis) override;
    void SetLayout(const LayoutContext& context, int axis) override;

private:
    // Columns and rows that fit the current rectangle (or the constraint).
    void CellCounts(size_t children, int& columns, int& rows) const;

    std::vector<int> m_children;
};

// Sizes its own rectangle to the minimum or preferred size its layout components report.
enum class FitMode { Unconstrained, MinSize, PreferredSize };

class ContentSizeFitter : public LayoutBehaviour {
public:
    static constexpr std::string_view kTypeName = "ContentSizeFitter";

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout(const LayoutContext& context, int axis) override;
    bool SizesItself() const override { return true; }
    bool ControlsLayout() const override { return true; }
};

}  // namespace Vela::Engine
