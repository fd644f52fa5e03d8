// CollapsingBar: keeps a row of bar buttons even when it runs out of room.
//
// Buttons whose titles collapse (IMGButton::titleCollapses) show only their
// icon when they are narrower than their title needs. Left to the layout, each
// would shrink on its own and a long-titled one would keep a wide, empty face
// beside compact ones. The bar decides for the whole row instead: when the row's
// layout cannot give every button its titled width, all of them drop their
// titles together and shrink to their icon-only width (the button's minimum
// width where it has one); when it can, all show them.
#pragma once

#include <QObject>

class QWidget;

namespace lumivo {

class CollapsingBar : public QObject {
    Q_OBJECT
public:
    // Watches the bar (which owns this object) and its layout.
    explicit CollapsingBar(QWidget* bar);

    // Whether the titles are given up now.
    bool collapsed() const { return collapsed_; }
    // Decides again, e.g. after the titles or the buttons shown have changed.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row's width with every collapsing button at its titled width.
    int titledRowWidth() const;

    QWidget* bar_;
    bool collapsed_ = false;
};

} // namespace lumivo
