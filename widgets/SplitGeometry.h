// Split view geometry without widgets: the pane-size rules of the split view's
// delegate, where a divider stands, and how the divider is drawn.
//
// A "vertical" split has its panes side by side (a vertical divider): position
// means x and length means width. A "horizontal" split stacks them: position is
// y and length is height.
#pragma once

#include "platform/Picture.h"

#include <map>
#include <vector>

namespace lumivo {

class NotificationCenter;

enum class SplitAxis { Vertical, Horizontal };

double positionOf(const RectF& frame, SplitAxis axis);
double lengthOf(const RectF& frame, SplitAxis axis);

// Keeps a minimum length per pane, decides which pane absorbs a change of the
// split view's size, and announces divider movement with
// "notificationSpliviewPositionMoved".
class CustomSplitViewDelegate {
public:
    // Posts to the default notification centre.
    CustomSplitViewDelegate();
    explicit CustomSplitViewDelegate(NotificationCenter& center);

    // Minimum length of a pane (replacing an earlier one); a pane without one has 0.
    void setMinimumLength(double length, int viewIndex);
    double minimumLengthForViewAtIndex(int viewIndex) const;
    // Pane that takes size changes at this priority (lower numbers first). A pane
    // without a priority is never resized here.
    void setPriority(int priority, int viewIndex);

    // Divider limits for the divider after pane `dividerIndex`; the proposed value
    // is returned unchanged only when the index names no divider.
    double constrainMinCoordinate(const std::vector<RectF>& panes, SplitAxis axis, double proposed,
                                  int dividerIndex) const;
    double constrainMaxCoordinate(const std::vector<RectF>& panes, SplitAxis axis, double proposed,
                                  int dividerIndex) const;

    // Gives the change of the split view's length to the panes by priority, then
    // lays all panes out one after the other with `dividerThickness` between them.
    // `newBounds` is the split view's new size, `oldSize` its size before.
    void resizeSubviews(std::vector<RectF>& panes, SplitAxis axis, SizeF oldSize, SizeF newBounds,
                        double dividerThickness) const;

    // The divider's effective rectangle: the proposed rectangle's x with the drawn
    // rectangle's y, width and height. Posts the notification.
    RectF effectiveRect(const RectF& proposedEffectiveRect, const RectF& drawnRect) const;

    // After the panes were resized or the divider moved: posts the notification.
    void splitViewDidResizeSubviews() const;

    bool isSplitViewHandleMoved() const { return isSplitViewHandleMoved_; }
    void setIsSplitViewHandleMoved(bool moved) { isSplitViewHandleMoved_ = moved; }

private:
    NotificationCenter* center_;
    std::map<int, double> lengthsByViewIndex_;
    std::map<int, int> viewIndicesByPriority_;
    bool isSplitViewHandleMoved_ = false;
};

struct SplitPane {
    RectF frame;
    bool collapsed = false;
};

// Where divider `index` stands: the far edge of the nearest pane at or before
// `index` that is not collapsed; 0 for a negative index or when all are collapsed.
double positionOfDividerAtIndex(const std::vector<SplitPane>& panes, SplitAxis axis, int index);

// One filled rectangle of the divider drawing, in the divider's coordinates with
// the origin at the lower left.
struct DividerStroke {
    RectF rect;
    bool dark = true; // dark grey (40/255, alpha 0.99) or light grey
};

// The strokes of a vertical 6-point divider drawn in `rect`: dark-light-dark rails
// above and below a 24-point gap in the middle, and a dark grip with a bar across.
std::vector<DividerStroke> dividerStrokes(const RectF& rect);

} // namespace lumivo
