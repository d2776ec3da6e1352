#include "engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {
namespace {

float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis) {
    // For each of the three sizes, the highest-priority component that says something wins.
    float values[3] = {0, 0, 0};
    int priorities[3] = {INT_MIN, INT_MIN, INT_MIN};
    rect.Owner().ForEachComponent<LayoutBehaviour>([&](const LayoutBehaviour& behaviour) {
        if (!behaviour.IsActiveAndEnabled()) return;
        const LayoutSizes sizes = behaviour.Sizes(axis);
        const float said[3] = {sizes.min, sizes.preferred, sizes.flexible};
        for (int i = 0; i < 3; ++i) {
            if (!(said[i] >= 0) || behaviour.Priority() <= priorities[i]) continue;
            values[i] = said[i];
            priorities[i] = behaviour.Priority();
        }
    });
    LayoutSizes out{NonNegative(values[0]), NonNegative(values[1]), NonNegative(values[2])};
    out.preferred = std::max(out.min, out.preferred);
    return out;
}

void SetChildAlongAxis(RectTransform& child, int axis, float position, float size) {
    // Placed from the parent's upper-left corner, as the groups count.
    child.anchorMin[axis] = axis == 0 ? 0.0f : 1.0f;
    child.anchorMax[axis] = child.anchorMin[axis];
    if (size >= 0) child.sizeDelta[axis] = size;
    const float used = child.sizeDelta[axis];
    child.anchoredPosition[axis] =
        axis == 0 ? position + used * child.pivot[axis] : -position - used * (1.0f - child.pivot[axis]);
}

LayoutSizes LayoutElement::Sizes(int axis) const {
    if (axis == 0) return {minWidth, preferredWidth, flexibleWidth};
    return {minHeight, preferredHeight, flexibleHeight};
}

// ---- groups ------------------------------------------------------------------------------------

RectTransform& LayoutGroup::OwnRect() const { return *Owner().GetComponent<RectTransform>(); }

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> children;
    if (!Owner().ActiveInHierarchy()) return children;
    for (Transform* transform : Owner().GetTransform().Children()) {
        SceneObject& child = transform->Owner();
        if (!child.ActiveSelf()) continue;
        RectTransform* rect = nullptr;
        bool ignored = false;
        child.ForEachComponent<Component>([&](Component& c) {
            if (!rect && c.Type().IsA(TypeOf<RectTransform>())) rect = &static_cast<RectTransform&>(c);
            else if (c.Type().IsA(TypeOf<LayoutElement>()) && c.IsActiveAndEnabled())
                ignored = ignored || static_cast<const LayoutElement&>(c).ignoreLayout;
        });
        if (rect && !ignored) children.push_back(rect);
    }
    return children;
}

float LayoutGroup::Alignment(int axis) const {
    const int anchor = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(anchor % 3) * 0.5f : static_cast<float>(anchor / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float required, float size) const {
    const float available = NonNegative(size) - Padding(axis);
    return PaddingStart(axis) + (available - required) * Alignment(axis);
}

LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis) const {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes sizes;
    if (control) {
        sizes = GetLayoutSizes(child, axis);
    } else {
        sizes.min = sizes.preferred = NonNegative(child.sizeDelta[axis]);
    }
    if (expand) sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(int axis) {
    const bool alongOther = IsVertical() != (axis == 1);
    const float padding = Padding(axis);
    LayoutSizes total{padding, padding, 0};
    if (axis == 0) m_children = LayoutChildren();
    const auto& children = m_children;
    std::vector<LayoutSizes>& childSizes = m_childSizes[axis];
    childSizes.clear();
    for (const RectTransform* child : children) {
        const LayoutSizes sizes = ChildSizes(*child, axis);
        childSizes.push_back(sizes);
        if (alongOther) {
            total.min = std::max(sizes.min + padding, total.min);
            total.preferred = std::max(sizes.preferred + padding, total.preferred);
            total.flexible = std::max(sizes.flexible, total.flexible);
        } else {
            total.min += sizes.min + spacing;
            total.preferred += sizes.preferred + spacing;
            total.flexible += sizes.flexible;
        }
    }
    if (!alongOther && !children.empty()) {
        total.min -= spacing;
        total.preferred -= spacing;
    }
    total.preferred = std::max(total.min, total.preferred);
    m_sizes[axis] = total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    const float size = NonNegative(OwnRect().Size()[axis]);
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool alongOther = IsVertical() != (axis == 1);
    if (m_childSizes[axis].size() != m_children.size()) CalculateLayout(axis);
    const size_t count = m_children.size();
    // The children in the order they are placed, with the sizes they asked for.
    auto at = [&](size_t i) { return reverseArrangement ? count - 1 - i : i; };
    const float alignment = Alignment(axis);

    if (alongOther) {
        const float inner = size - Padding(axis);
        for (size_t i = 0; i < count; ++i) {
            RectTransform* child = m_children[at(i)];
            const LayoutSizes sizes = m_childSizes[axis][at(i)];
            const float required = std::clamp(inner, sizes.min, std::max(sizes.min, sizes.flexible > 0 ? size : sizes.preferred));
            const float start = StartOffset(axis, required, size);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const float inCell = (required - child->sizeDelta[axis]) * alignment;
                SetChildAlongAxis(*child, axis, start + inCell);
            }
        }
        return;
    }

    const LayoutSizes total = m_sizes[axis];
    float position = PaddingStart(axis);
    float flexibleShare = 0;
    const float surplus = size - total.preferred;
    if (surplus > 0) {
        if (total.flexible == 0) position = StartOffset(axis, total.preferred - Padding(axis), size);
        else flexibleShare = surplus / total.flexible;
    }
    float minToPreferred = 0;
    if (total.min != total.preferred) minToPreferred = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    for (size_t i = 0; i < count; ++i) {
        RectTransform* child = m_children[at(i)];
        const LayoutSizes sizes = m_childSizes[axis][at(i)];
        const float childSize = sizes.min + (sizes.preferred - sizes.min) * minToPreferred + sizes.flexible * flexibleShare;
        if (control) {
            SetChildAlongAxis(*child, axis, position, childSize);
        } else {
            const float inCell = (childSize - child->sizeDelta[axis]) * alignment;
            SetChildAlongAxis(*child, axis, position + inCell);
        }
        position += childSize + spacing;
    }
}

// ---- grid --------------------------------------------------------------------------------------

void GridLayoutGroup::CellCounts(size_t children, int& columns, int& rows) const {
    const int count = static_cast<int>(std::min<size_t>(children, INT_MAX));
    const int fixed = std::max(1, constraintCount);
    auto fitting = [&](int axis) {
        const float step = cellSize[axis] + spacing[axis];
        if (!(step > 0)) return INT_MAX;
        const float room = NonNegative(OwnRect().Size()[axis]) - Padding(axis) + spacing[axis] + 0.001f;
        return std::max(1, static_cast<int>(std::min(std::floor(room / step), float(INT_MAX / 2))));
    };
    switch (constraint) {
        case GridConstraint::FixedColumnCount:
            columns = fixed;
            rows = std::max(1, (count + fixed - 1) / fixed);
            break;
        case GridConstraint::FixedRowCount:
            rows = fixed;
            columns = std::max(1, (count + fixed - 1) / fixed);
            break;
        case GridConstraint::Flexible:
            columns = fitting(0);
            rows = fitting(1);
            break;
    }
}

void GridLayoutGroup::CalculateLayout(int axis) {
    const size_t count = LayoutChildren().size();
    int minCells = 1, preferredCells = 1;
    if (axis == 0) {
        if (constraint == GridConstraint::FixedColumnCount) {
            minCells = preferredCells = std::max(1, constraintCount);
        } else if (constraint == GridConstraint::FixedRowCount) {
            minCells = preferredCells = static_cast<int>((count + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
        } else {
            preferredCells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        }
    } else {
        int columns = 1, rows = 1;
        if (constraint == GridConstraint::Flexible) {
            CellCounts(count, columns, rows);
            rows = static_cast<int>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
        } else {
            CellCounts(count, columns, rows);
        }
        minCells = preferredCells = std::max(rows, 0);
    }
    auto extent = [&](int cells) { return Padding(axis) + (cellSize[axis] + spacing[axis]) * float(cells) - spacing[axis]; };
    m_sizes[axis] = {NonNegative(extent(minCells)), NonNegative(extent(preferredCells)), -1};
}

void GridLayoutGroup::SetLayout(int axis) {
    const auto children = LayoutChildren();
    if (children.empty()) return;
    const int count = static_cast<int>(std::min<size_t>(children.size(), INT_MAX));
    int columns = 1, rows = 1;
    CellCounts(children.size(), columns, rows);
    int perMainAxis, actualColumns, actualRows;
    if (startAxis == GridAxis::Horizontal) {
        perMainAxis = columns;
        actualColumns = std::clamp(columns, 1, count);
        actualRows = std::clamp(rows, 1, (count + perMainAxis - 1) / perMainAxis);
    } else {
        perMainAxis = rows;
        actualRows = std::clamp(rows, 1, count);
        actualColumns = std::clamp(columns, 1, (count + perMainAxis - 1) / perMainAxis);
    }
    const int cells = axis == 0 ? actualColumns : actualRows;
    const float required = float(cells) * cellSize[axis] + float(cells - 1) * spacing[axis];
    const float start = StartOffset(axis, required, OwnRect().Size()[axis]);
    const int corner = static_cast<int>(startCorner);
    const bool flip = axis == 0 ? (corner % 2) == 1 : (corner / 2) == 1;
    for (int i = 0; i < count; ++i) {
        int column, row;
        if (startAxis == GridAxis::Horizontal) {
            column = i % perMainAxis;
            row = i / perMainAxis;
        } else {
            column = i / perMainAxis;
            row = i % perMainAxis;
        }
        int at = axis == 0 ? column : row;
        if (flip) at = cells - 1 - at;
        SetChildAlongAxis(*children[i], axis, start + (cellSize[axis] + spacing[axis]) * float(at), cellSize[axis]);
    }
}

// ---- fitter ------------------------------------------------------------------------------------

void ContentSizeFitter::SetLayout(int axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained) return;
    Ref<RectTransform> rect = Owner().GetComponent<RectTransform>();
    if (!rect) return;
    const LayoutSizes sizes = GetLayoutSizes(*rect, axis);
    rect->SetSizeWithCurrentAnchors(axis, fit == FitMode::MinSize ? sizes.min : sizes.preferred);
}

}  // namespace Vela::Engine
