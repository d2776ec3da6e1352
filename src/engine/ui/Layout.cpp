/*
 * Works out how large UI rectangles want to be and then places the children of groups, one axis at
 * a time. CalculateLayout gathers the children's sizes into m_sizes, which a group reports through
 * Sizes, and SetLayout later divides the size the group really got among those children. Per axis
 * the first must run before the second, and axis 0 before axis 1: row and column groups fetch
 * their children on axis 0, and a flexible grid derives its row count from the width already set.
 * Row and column groups also keep child sizes, running totals and cell starts between passes, so a
 * small change redoes only part of the work.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutPlan.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {
namespace {

// NaN, infinities and negatives all become 0, so one broken rectangle value does not spread into
// the sums and offsets built from it.
float NonNegative(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

}  // namespace

// Each of the three sizes is voted on separately, so min may come from one component and flexible
// from another. Disabled components have no vote, and the result's preferred size is raised to at
// least its min.
LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis) {
    LayoutSizeVote vote;
    rect.Owner().ForEachComponent<LayoutBehaviour>(
        [&](const LayoutBehaviour& behaviour) { vote.Add(behaviour, behaviour.Priority(), axis); });
    return vote.Result();
}

// Fields left at their default of -1 abstain in the vote, so an element that sets only
// preferredWidth still lets a group on the same object supply the min width.
LayoutSizes LayoutElement::Sizes(int axis) const {
    if (axis == 0) return {minWidth, preferredWidth, flexibleWidth};
    return {minHeight, preferredHeight, flexibleHeight};
}

// ---- groups ------------------------------------------------------------------------------------

RectTransform& LayoutGroup::OwnRect() const {
    // The owner must have a RectTransform. That holds during a pass, since the plan makes nodes
    // only for objects that have one.
    return *Owner().GetComponent<RectTransform>();
}

// Relies on TextAnchor listing three columns per row, so its order must not change. MiddleRight is
// 5: 5 % 3 = 2 gives 1.0 across, and 5 / 3 = 1 gives 0.5 down.
float LayoutGroup::Alignment(int axis) const {
    const int anchor = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(anchor % 3) * 0.5f : static_cast<float>(anchor / 3) * 0.5f;
}

// `required` must not include padding, which is added here. With size 200, padding 10 on both
// sides, required 100 and centre alignment: 10 + (180 - 100) * 0.5 = 50. Content larger than the
// room makes the remainder negative, so centred content then sticks out equally on both sides of
// the padded area.
float LayoutGroup::StartOffset(int axis, float required, float size) const {
    const float available = NonNegative(size) - Padding(axis);
    return PaddingStart(axis) + (available - required) * Alignment(axis);
}

LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(const LayoutContext& context, int child,
                                                        int axis) const {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes sizes;
    if (control) {
        sizes = context.plan.Sizes(child, axis);
    } else {
        // A child the group does not size asks for exactly the size it has now. With min equal to
        // preferred, squeezing the group never shrinks its cell.
        sizes.min = sizes.preferred = NonNegative(context.plan.Rect(child).sizeDelta[axis]);
    }
    // Forced expansion gives every child at least one share of the spare room. For a child that is
    // not controlled only the cell grows, and the child is aligned inside it.
    if (expand) sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(const LayoutContext& context, int axis) {
    // True on the cross axis: heights for a row, widths for a column. There the children overlap
    // in extent, so the largest counts; along the own axis they add up.
    const bool alongOther = IsVertical() != (axis == 1);
    const float padding = Padding(axis);
    LayoutSizes total{padding, padding, 0};
    if (axis == 0) {
        context.plan.LayoutChildren(context.node, m_freshChildren);
        // Comparing before swapping keeps the version steady while the list is the same, which is
        // what lets both axes reuse their sizes. Axis 1 relies on the list fetched here.
        if (m_freshChildren != m_children) {
            m_children.swap(m_freshChildren);
            ++m_childrenVersion;
        }
    }
    const auto& children = m_children;
    std::vector<LayoutSizes>& childSizes = m_childSizes[axis];
    const LayoutPlan& plan = context.plan;
    // A child that was not marked and has no layout components of its own kept its sizes (a
    // group or fitter under it may have moved them during the pass: those are read again), as
    // long as the group's own values are those it last read them with.
    const Settings settings = CurrentSettings();
    // The first pass never counts as kept: the stored settings start with a NaN spacing, which
    // equals nothing. A mark on the group itself also forces a full read.
    const bool keep = !plan.Everything() && !(plan.Marks(context.node) & LayoutPlan::kChanged) &&
                      settings == m_sizedWith[axis] && childSizes.size() == children.size() &&
                      m_sizedChildren[axis] == m_childrenVersion;
    m_sizedWith[axis] = settings;
    // An index equal to the child count means no change was found; reread lowers it to the
    // earliest child affected.
    std::size_t firstChanged = keep ? children.size() : 0;
    if (keep) {
        const auto reread = [&](std::size_t i) {
            const bool marked = plan.Marks(children[i]) & LayoutPlan::kChanged;
            const LayoutSizes sizes = ChildSizes(context, children[i], axis);
            const LayoutSizes& before = childSizes[i];
            // A marked child may have been written by something else: it is placed again.
            if (marked || sizes.min != before.min || sizes.preferred != before.preferred ||
                sizes.flexible != before.flexible)
                firstChanged = std::min(firstChanged, i);
            // Must come after the comparison, because `before` refers to this same entry.
            childSizes[i] = sizes;
        };
        // The marked children (children are in node order), and those whose own components may
        // have moved their sizes during the pass.
        for (const int node : plan.ChangedNodes()) {
            if (plan.Nodes()[static_cast<std::size_t>(node)].parent != context.node) continue;
            // The search can miss: a changed node under this group may be ignored by layout and so
            // be absent from the list.
            const auto found = std::lower_bound(children.begin(), children.end(), node);
            if (found != children.end() && *found == node) reread(static_cast<std::size_t>(found - children.begin()));
        }
        for (const std::size_t i : m_controlledChildren[axis]) reread(i);
    } else {
        childSizes.clear();
        m_controlledChildren[axis].clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            childSizes.push_back(ChildSizes(context, children[i], axis));
            const LayoutPlan::Node& node = plan.Nodes()[static_cast<std::size_t>(children[i])];
            if (node.firstController != node.endController) m_controlledChildren[axis].push_back(i);
        }
        m_sizedChildren[axis] = m_childrenVersion;
    }
    // Lets SetLayout tell whether the first changed index belongs to the running pass or is left
    // over from an earlier one.
    m_sizedInPass[axis] = plan.PassSerial();
    m_firstChanged[axis] = firstChanged;
    // Running totals before each child, so that the sums start again at the first change (in
    // the same order, so they come out as a full sum would).
    std::vector<LayoutSizes>& before = m_totalsBefore[axis];
    std::size_t from = 0;
    // Entry i holds the total before child i and entry 0 is the padding alone, hence one entry
    // more than there are children. Unchanged settings mean that the padding and spacing in the
    // kept entries still hold.
    if (keep && before.size() == children.size() + 1) {
        from = firstChanged;
    } else {
        before.assign(children.size() + 1, total);
    }
    // The running total stays in registers: reading it back from the array each step would wait
    // on the store just made.
    LayoutSizes running = before[from];
    const LayoutSizes* sizes = childSizes.data();
    LayoutSizes* totals = before.data();
    if (alongOther) {
        // Padding is added to each child before taking the maximum, since the running value starts
        // at the padding; flexible sizes carry no padding.
        for (std::size_t i = from; i < children.size(); ++i) {
            running.min = std::max(sizes[i].min + padding, running.min);
            running.preferred = std::max(sizes[i].preferred + padding, running.preferred);
            running.flexible = std::max(sizes[i].flexible, running.flexible);
            totals[i + 1] = running;
        }
    } else {
        for (std::size_t i = from; i < children.size(); ++i) {
            running.min += sizes[i].min + spacing;
            running.preferred += sizes[i].preferred + spacing;
            running.flexible += sizes[i].flexible;
            totals[i + 1] = running;
        }
    }
    total = before[children.size()];
    // Each child added a spacing, one more than there are gaps. With padding 20, spacing 5 and
    // children of 30 and 50: 20 + 35 + 55 = 110, less 5 is 105. The correction is made on the
    // copy, so the stored running totals keep the extra spacing for the next resume.
    if (!alongOther && !children.empty()) {
        total.min -= spacing;
        total.preferred -= spacing;
    }
    // Keeps preferred from falling below min, so the difference SetLayout divides by is never
    // negative.
    total.preferred = std::max(total.min, total.preferred);
    m_sizes[axis] = total;
}

// The order must match the fields of Settings. A new group value that affects sizes or placement
// belongs in both, or a change to it would leave old sizes in use.
HorizontalOrVerticalLayoutGroup::Settings HorizontalOrVerticalLayoutGroup::CurrentSettings() const {
    return {paddingLeft,        paddingRight,       paddingTop,          paddingBottom,
            childAlignment,     spacing,            childControlWidth,   childControlHeight,
            childForceExpandWidth, childForceExpandHeight, reverseArrangement};
}

void HorizontalOrVerticalLayoutGroup::SetLayout(const LayoutContext& context, int axis) {
    const float size = NonNegative(context.plan.Rect(context.node).Size()[axis]);
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool alongOther = IsVertical() != (axis == 1);
    // Covers a call for which the sizes of the current children were not yet worked out on this
    // axis.
    if (m_childSizes[axis].size() != m_children.size()) CalculateLayout(context, axis);
    const size_t count = m_children.size();
    // The children in the order they are placed, with the sizes they asked for.
    auto at = [&](size_t i) { return reverseArrangement ? count - 1 - i : i; };
    const float alignment = Alignment(axis);

    if (alongOther) {
        const float inner = size - Padding(axis);
        for (size_t i = 0; i < count; ++i) {
            const int node = m_children[at(i)];
            const LayoutSizes sizes = m_childSizes[axis][at(i)];
            // The child fills the padded room, but not below its min nor, unless flexible, above
            // its preferred size. With inner 180, min 50 and preferred 120 it gets 120, or 180
            // when flexible. The inner max keeps the upper bound from dropping below the lower
            // one, which std::clamp requires.
            const float required = std::clamp(
                inner, sizes.min, std::max(sizes.min, sizes.flexible > 0 ? size : sizes.preferred));
            const float start = StartOffset(axis, required, size);
            if (control) {
                context.plan.PlaceChild(node, axis, start, required);
            } else {
                // The child keeps its own size, so only a position is asked for, shifted within
                // the cell by the group's alignment.
                const float inCell = (required - context.plan.Rect(node).sizeDelta[axis]) * alignment;
                context.plan.PlaceChild(node, axis, start + inCell);
            }
        }
        return;
    }

    const LayoutSizes total = m_sizes[axis];
    float position = PaddingStart(axis);
    float flexibleShare = 0;
    // total.preferred already includes padding and gaps. At size 200 with preferred 150 and total
    // flexible 2, the surplus of 50 gives 25 per flexible unit. With no flexible child the whole
    // block is shifted by the alignment instead, and padding is taken off first because
    // StartOffset adds it back.
    const float surplus = size - total.preferred;
    if (surplus > 0) {
        if (total.flexible == 0)
            position = StartOffset(axis, total.preferred - Padding(axis), size);
        else
            flexibleShare = surplus / total.flexible;
    }
    float minToPreferred = 0;
    // Tells how far cells grow from min towards preferred: size 120 with min 90 and preferred 150
    // gives 0.5. Below the total min it stays 0 and the children overflow the group. The test
    // avoids dividing by zero when both totals are equal.
    if (total.min != total.preferred)
        minToPreferred = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    // When nothing the cells depend on moved but the children's sizes, the children before the
    // first one whose sizes changed are where they were: a long list after one change places only
    // what follows the change.
    const Terms terms{position, minToPreferred, flexibleShare, count};
    std::vector<float>& cellStarts = m_cellStarts[axis];
    size_t from = 0;
    // Reversed groups start from 0, as the first changed index counts in node order while cell
    // starts are stored in placement order. Spacing and alignment need no place in the terms:
    // changing them makes CalculateLayout report the first change as 0.
    if (!context.plan.Everything() && !reverseArrangement && terms == m_terms[axis] &&
        cellStarts.size() == count && m_sizedInPass[axis] == context.plan.PassSerial())
        from = std::min(m_firstChanged[axis], count);
    m_terms[axis] = terms;
    cellStarts.resize(count);
    if (from > 0) position = cellStarts[from];
    if (axis == 0)
        PlaceAlongOwnAxis<0>(context, from, position, minToPreferred, flexibleShare);
    else
        PlaceAlongOwnAxis<1>(context, from, position, minToPreferred, flexibleShare);
}

// The caller passes the position of cell `from`, and later cells follow by accumulation. Taking
// the axis as a template argument settles the axis choices at compile time, outside the loop.
template <int Axis>
void HorizontalOrVerticalLayoutGroup::PlaceAlongOwnAxis(const LayoutContext& context, std::size_t from,
                                                         float position, float minToPreferred,
                                                         float flexibleShare) {
    // Plain pointers and values, which the stores into the children's rectangles cannot be
    // thought to move.
    const LayoutPlan::ChildPlacer placer = context.plan.Placer();
    const std::size_t count = m_children.size();
    const int* children = m_children.data();
    const LayoutSizes* sizes = m_childSizes[Axis].data();
    float* starts = m_cellStarts[Axis].data();
    const float gap = spacing;
    const bool control = Axis == 0 ? childControlWidth : childControlHeight;
    const float alignment = Alignment(Axis);
    // The children in the order they are placed.
    const std::ptrdiff_t step = reverseArrangement ? -1 : 1;
    // Signed, because a reversed walk steps to -1 after its last child.
    std::ptrdiff_t k = reverseArrangement ? static_cast<std::ptrdiff_t>(count - 1 - from) : static_cast<std::ptrdiff_t>(from);
    for (std::size_t i = from; i < count; ++i, k += step) {
        const int node = children[k];
        // Squeezed groups have a flexibleShare of 0 and roomy ones a full minToPreferred, so only
        // one term adjusts at a time. Min 40 and preferred 80 at 0.5 give 60; at 1, with flexible
        // 1 and a share of 25, they give 105.
        const float childSize =
            sizes[k].min + (sizes[k].preferred - sizes[k].min) * minToPreferred + sizes[k].flexible * flexibleShare;
        // Stored by placement order, before any shift inside the cell, so a later pass can resume
        // from the cell itself.
        starts[i] = position;
        if (control) {
            placer.Place<Axis>(node, position, childSize);
        } else {
            const float inCell = (childSize - context.plan.Rect(node).sizeDelta[Axis]) * alignment;
            placer.Place<Axis>(node, position + inCell);
        }
        position += childSize + gap;
    }
}

// ---- grid --------------------------------------------------------------------------------------

void GridLayoutGroup::CellCounts(size_t children, int& columns, int& rows) const {
    const int count = static_cast<int>(std::min<size_t>(children, INT_MAX));
    const int fixed = std::max(1, constraintCount);
    auto fitting = [&](int axis) {
        const float step = cellSize[axis] + spacing[axis];
        if (!(step > 0)) return INT_MAX;
        // n cells have only n - 1 gaps, so one spacing is added before dividing. Width 320 with
        // cells of 100 and spacing 10 gives 330 / 110 = 3 columns; the small extra keeps rounding
        // error from losing the last one.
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

void GridLayoutGroup::CalculateLayout(const LayoutContext& context, int axis) {
    if (axis == 0) context.plan.LayoutChildren(context.node, m_children);
    const size_t count = m_children.size();
    int minCells = 1, preferredCells = 1;
    if (axis == 0) {
        if (constraint == GridConstraint::FixedColumnCount) {
            minCells = preferredCells = std::max(1, constraintCount);
        } else if (constraint == GridConstraint::FixedRowCount) {
            minCells = preferredCells =
                static_cast<int>((count + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
        } else {
            // A flexible grid prefers a roughly square shape, such as 4 columns for 10 children,
            // while its min stays at one column.
            preferredCells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        }
    } else {
        int columns = 1, rows = 1;
        if (constraint == GridConstraint::Flexible) {
            // Needs the final width, which is why heights come after widths. The rows that fit the
            // present height are discarded and replaced by the number the children need.
            CellCounts(count, columns, rows);
            rows =
                static_cast<int>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
        } else {
            CellCounts(count, columns, rows);
        }
        minCells = preferredCells = std::max(rows, 0);
    }
    auto extent = [&](int cells) {
        return Padding(axis) + (cellSize[axis] + spacing[axis]) * float(cells) - spacing[axis];
    };
    // Without children a set row count gives 0 columns, and the extent may then be negative when
    // spacing exceeds padding, so it is floored at 0. The flexible size of -1 abstains, leaving
    // that to other components.
    m_sizes[axis] = {NonNegative(extent(minCells)), NonNegative(extent(preferredCells)), -1};
}

void GridLayoutGroup::SetLayout(const LayoutContext& context, int axis) {
    context.plan.LayoutChildren(context.node, m_children);
    const auto& children = m_children;
    if (children.empty()) return;
    const int count = static_cast<int>(std::min<size_t>(children.size(), INT_MAX));
    int columns = 1, rows = 1;
    CellCounts(children.size(), columns, rows);
    int perMainAxis, actualColumns, actualRows;
    if (startAxis == GridAxis::Horizontal) {
        perMainAxis = columns;
        // The block that gets aligned is no wider than the cells in use: 2 children where 5
        // columns fit are centred as 2 cells, not 5.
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
    // Depends on the order of GridCorner: odd values are the right-hand corners, and 2 and 3 the
    // lower ones.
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
        // Mirrors the index inside the block: with 3 cells, index 0 becomes 2. When a flexible
        // grid holds more children than fit, the extra indices run past the block, and a flipped
        // axis sends them out on the opposite side.
        if (flip) at = cells - 1 - at;
        context.plan.PlaceChild(children[static_cast<size_t>(i)], axis,
                                start + (cellSize[axis] + spacing[axis]) * float(at), cellSize[axis]);
    }
}

// ---- fitter ------------------------------------------------------------------------------------

void ContentSizeFitter::SetLayout(const LayoutContext& context, int axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained) return;
    RectTransform* rect = &context.plan.Rect(context.node);
    // The fitter itself abstains from the vote, so these sizes come from the other components of
    // its object, such as a group whose CalculateLayout has already run for this axis.
    const LayoutSizes sizes = context.plan.Sizes(context.node, axis);
    rect->SetSizeWithCurrentAnchors(axis, fit == FitMode::MinSize ? sizes.min : sizes.preferred);
}

}  // namespace Vela::Engine
