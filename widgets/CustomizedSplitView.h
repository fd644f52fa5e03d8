// CustomizedSplitView: the before/after split view with a 6-pixel divider of its
// own drawing.
//
// With a CustomSplitViewDelegate set, the delegate decides how a change of the
// view's size is shared between the panes, limits where the divider can be
// dragged, and announces every resize and divider move. Panes never collapse.
#pragma once

#include "widgets/SplitGeometry.h"

#include <QSplitter>
#include <QSplitterHandle>

namespace lumivo {

class CustomizedSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 6;

    explicit CustomizedSplitView(QWidget* parent = nullptr);
    explicit CustomizedSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Not owned; must outlive the view or be reset to nullptr first.
    void setSplitDelegate(CustomSplitViewDelegate* delegate) { delegate_ = delegate; }
    CustomSplitViewDelegate* splitDelegate() const { return delegate_; }

    // Where divider `index` stands (the far edge of the nearest shown pane).
    double positionOfDividerAtIndex(int index) const;

    SplitAxis axis() const;
    // The panes' frames in this view's coordinates.
    std::vector<RectF> paneFrames() const;

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void init();
    CustomSplitViewDelegate* delegate_ = nullptr;
};

// The divider: draws the rails and the grip and keeps a drag within the
// delegate's limits.
class CustomizedSplitViewHandle : public QSplitterHandle {
    Q_OBJECT
public:
    CustomizedSplitViewHandle(Qt::Orientation orientation, CustomizedSplitView* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CustomizedSplitView* view_;
    int pressOffset_ = 0;
};

} // namespace lumivo
