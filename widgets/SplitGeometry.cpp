/*
 * Works out pane sizes and divider positions as plain arithmetic on frames that the caller owns,
 * with positionOf() and lengthOf() hiding the split's direction. The delegate's minimum lengths,
 * keyed by pane index, feed both the divider limits and resizeSubviews(); the limits are only
 * returned, and applying them is up to the caller. The free functions at the end keep no state.
 */
#include "widgets/SplitGeometry.h"

#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"

namespace lumivo {

double positionOf(const RectF& frame, SplitAxis axis) {
    return axis == SplitAxis::Vertical ? frame.x : frame.y;
}

double lengthOf(const RectF& frame, SplitAxis axis) {
    return axis == SplitAxis::Vertical ? frame.width : frame.height;
}

CustomSplitViewDelegate::CustomSplitViewDelegate()
    : CustomSplitViewDelegate(NotificationCenter::defaultCenter()) {}

// Only the address is kept, so the centre must outlive the delegate.
CustomSplitViewDelegate::CustomSplitViewDelegate(NotificationCenter& center) : center_(&center) {}

void CustomSplitViewDelegate::setMinimumLength(double length, int viewIndex) {
    lengthsByViewIndex_[viewIndex] = length;
}

double CustomSplitViewDelegate::minimumLengthForViewAtIndex(int viewIndex) const {
    const auto it = lengthsByViewIndex_.find(viewIndex);
    return it == lengthsByViewIndex_.end() ? 0.0 : it->second;
}

void CustomSplitViewDelegate::setPriority(int priority, int viewIndex) {
    // Each priority holds one pane: giving the same number to another pane takes that turn away
    // from the earlier one.
    viewIndicesByPriority_[priority] = viewIndex;
}

double CustomSplitViewDelegate::constrainMinCoordinate(const std::vector<RectF>& panes,
                                                       SplitAxis axis, double proposed,
                                                       int dividerIndex) const {
    if (dividerIndex < 0 || dividerIndex + 1 >= static_cast<int>(panes.size())) {
        return proposed;
    }
    const RectF& pane = panes[static_cast<size_t>(dividerIndex)];
    // The proposed value plays no part for a real divider. A pane at 100 with a minimum of 150
    // gives 250.
    return positionOf(pane, axis) + minimumLengthForViewAtIndex(dividerIndex);
}

double CustomSplitViewDelegate::constrainMaxCoordinate(const std::vector<RectF>& panes,
                                                       SplitAxis axis, double proposed,
                                                       int dividerIndex) const {
    if (dividerIndex < 0 || dividerIndex + 1 >= static_cast<int>(panes.size())) {
        return proposed;
    }
    const RectF& pane = panes[static_cast<size_t>(dividerIndex)];
    const RectF& next = panes[static_cast<size_t>(dividerIndex) + 1];
    // The divider may move on by as much as the next pane can give up. If this pane ends at 200
    // and the next is 300 long with a minimum of 120, the limit is 200 + 180 = 380.
    return (positionOf(pane, axis) + lengthOf(pane, axis)) +
           (lengthOf(next, axis) - minimumLengthForViewAtIndex(dividerIndex + 1));
}

void CustomSplitViewDelegate::resizeSubviews(std::vector<RectF>& panes, SplitAxis axis,
                                             SizeF oldSize, SizeF newBounds,
                                             double dividerThickness) const {
    const bool vertical = axis == SplitAxis::Vertical;
    double delta = vertical ? newBounds.width - oldSize.width : newBounds.height - oldSize.height;

    // The map is sorted by key, so lower priorities come first. Panes visited after the change is
    // used up keep their length but still get the new size across the split.
    for (const auto& [priority, index] : viewIndicesByPriority_) {
        if (index < 0 || index >= static_cast<int>(panes.size())) {
            continue;
        }
        RectF& pane = panes[static_cast<size_t>(index)];
        const double length = lengthOf(pane, axis);
        const double minimum = minimumLengthForViewAtIndex(index);
        double newLength = length;
        // Growth goes whole to the first pane visited; shrinking stops at the minimum and passes
        // the rest on. With a change of -100, a pane of 150 with a minimum of 100 becomes 100 and
        // leaves -50, which a following pane of 300 takes to become 250, if its minimum allows.
        if (delta > 0 || length + delta >= minimum) {
            newLength = length + delta;
            delta = 0;
        } else if (delta < 0) {
            newLength = minimum;
            delta += length - minimum;
        }
        if (vertical) {
            pane.width = newLength;
            pane.height = newBounds.height;
        } else {
            pane.height = newLength;
            pane.width = newBounds.width;
        }
    }

    // Positions are rebuilt for all panes, including those without a priority, because a change in
    // one moves those after it. Lengths of 200 and 300 with a thickness of 6 start at 0 and 206.
    double offset = 0;
    for (RectF& pane : panes) {
        if (vertical) {
            pane.x = offset;
        } else {
            pane.x = 0;
            pane.y = offset;
        }
        offset += lengthOf(pane, axis) + dividerThickness;
    }
}

RectF CustomSplitViewDelegate::effectiveRect(const RectF& proposedEffectiveRect,
                                             const RectF& drawnRect) const {
    // Posted on every call, without comparing against an earlier position.
    center_->post(QString::fromLatin1(notifications::kSpliviewPositionMoved));
    return {proposedEffectiveRect.x, drawnRect.y, drawnRect.width, drawnRect.height};
}

void CustomSplitViewDelegate::splitViewDidResizeSubviews() const {
    center_->post(QString::fromLatin1(notifications::kSpliviewPositionMoved));
}

double positionOfDividerAtIndex(const std::vector<SplitPane>& panes, SplitAxis axis, int index) {
    if (index < 0) {
        return 0;
    }
    // An index past the end starts at the last pane, and an empty list skips the loop and gives 0.
    // If pane 1 is collapsed, divider 1 stands at the far edge of pane 0.
    for (int i = std::min(index, static_cast<int>(panes.size()) - 1); i >= 0; --i) {
        const SplitPane& pane = panes[static_cast<size_t>(i)];
        if (!pane.collapsed) {
            return positionOf(pane.frame, axis) + lengthOf(pane.frame, axis);
        }
    }
    return 0;
}

std::vector<DividerStroke> dividerStrokes(const RectF& rect) {
    const double x = rect.x;
    const double m = rect.height / 2;
    // For a height of 100, m is 50 and s is 38: the rails cover 0 to 38 and 62 to 100, the grip 40
    // to 60, and the bar 49 to 51.
    const double s = m - 12;
    return {
        {{x + 1, 0, 1, s}, true},       {{x + 1, m + 12, 1, s}, true},
        {{x + 2, 0, 2, s}, false},      {{x + 2, m + 12, 2, s}, false},
        {{x + 4, 0, 1, s}, true},       {{x + 4, m + 12, 1, s}, true},
        {{x + 1, m - 10, 4, 20}, true}, {{x, m - 1, 6, 2}, true},
    };
}

} // namespace lumivo
