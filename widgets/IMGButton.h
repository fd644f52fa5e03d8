// IMGButton: a button drawn from images, three slices per look.
//
// Each state (on, off) has three looks (normal, pressed, disabled), each drawn
// as a start cap, a stretched middle and an end cap (images by name, see
// LookResources). While the pointer is over a button that is off, the on
// start and middle slices are drawn on top with the hover image as end cap.
// The title is fitted into the button (TitleFitting); an icon, when set, is
// drawn at the left margin's side and the title fills the rest. A button whose
// title collapses (titleCollapses) shows only its icon, centred, while it is
// narrower than its title needs at its height, instead of shrinking the title.
//
// Clicks: a press on an enabled button holds it (pressed look, further
// presses ignored). On release inside the button it sends clicked(), flips
// its state when it is checkable, and takes presses again at once when
// enableImmediately is set; otherwise it becomes disabled until its owner
// enables it. A release outside sends nothing and frees the button again.
#pragma once

#include "widgets/TitleFitting.h"

#include <QAbstractButton>
#include <QColor>
#include <array>

namespace lumivo {

class IMGButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool enableImmediately READ enableImmediately WRITE setEnableImmediately)
    Q_PROPERTY(bool isMultiLine READ isMultiLine WRITE setIsMultiLine)
    Q_PROPERTY(bool makeBoldFont READ makeBoldFont WRITE setMakeBoldFont)
    Q_PROPERTY(QString imgMouseHover READ imgMouseHover WRITE setImgMouseHover)
    Q_PROPERTY(QString imgMouseOut READ imgMouseOut WRITE setImgMouseOut)
public:
    enum class Look { Normal = 0, Pressed = 1, Disabled = 2 };
    enum class Slice { Start = 0, Middle = 1, End = 2 };

    explicit IMGButton(QWidget* parent = nullptr);

    // All eighteen image names at once: for on, then off, the normal, pressed and
    // disabled looks' start, middle and end slices. Also clears the pressed flag.
    void setButtonImages(const std::array<QString, 9>& onState,
                         const std::array<QString, 9>& offState);
    // Nine names (normal, pressed, disabled × start, middle, end) for both states.
    void setButtonsImages(const std::array<QString, 9>& bothStates);
    QString imageName(bool on, Look look, Slice slice) const;

    QString imgMouseHover() const { return imgMouseHover_; }
    void setImgMouseHover(const QString& name);
    // Stored only: the look has no image for the pointer leaving.
    QString imgMouseOut() const { return imgMouseOut_; }
    void setImgMouseOut(const QString& name) { imgMouseOut_ = name; }

    QColor colorOnState() const { return colorOnState_; }
    QColor colorOffState() const { return colorOffState_; }
    QColor colorOnStateDis() const { return colorOnStateDis_; }
    QColor colorOffStateDis() const { return colorOffStateDis_; }
    void setColorOnState(const QColor& c);
    void setColorOffState(const QColor& c);
    void setColorOnStateDis(const QColor& c);
    void setColorOffStateDis(const QColor& c);

    TitleMargins margins() const { return rules_.margins; }
    void setMargins(const TitleMargins& margins);

    bool enableImmediately() const { return enableImmediately_; }
    void setEnableImmediately(bool on) { enableImmediately_ = on; }
    bool isMultiLine() const { return rules_.isMultiLine; }
    void setIsMultiLine(bool on);
    bool makeBoldFont() const { return rules_.makeBoldFont; }
    void setMakeBoldFont(bool on);
    QString multiLineStr() const { return rules_.multiLineSeparator; }
    void setMultiLineStr(const QString& separator);
    bool titleCollapses() const { return titleCollapses_; }
    void setTitleCollapses(bool on);
    // Whether the title is drawn at the current width.
    bool showsTitle() const;
    // The size the button needs for its icon alone (its sizeHint without the title).
    QSize iconOnlySizeHint() const;

    // The title as last drawn.
    QString mTitle() const { return mTitle_; }
    bool isPressedFlag() const { return pressedFlag_; }
    bool isHovered() const { return hovered_; }
    // False while a press is held: the button takes no other press until release.
    bool acceptsPress() const { return isEnabled() && !pressedFlag_; }

    // The look the button draws now, and the title colour it uses.
    Look currentLook() const;
    QColor currentTitleColor() const;
    // The title fitted into the current bounds (less the icon's room).
    std::optional<FittedTitle> fittedTitle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void drawThreePart(QPainter& painter, const QRectF& rect, const QString& start,
                       const QString& middle, const QString& end) const;
    int iconRoom() const;
    // Slices, margins and icon, with or without the title's width.
    QSize naturalSize(bool withTitle) const;
    int titleWidthAtHeight(int height) const;

    // [on][look][slice]
    std::array<std::array<std::array<QString, 3>, 3>, 2> images_{};
    QString imgMouseHover_;
    QString imgMouseOut_;
    QColor colorOnState_ = Qt::white;
    QColor colorOffState_ = Qt::white;
    QColor colorOnStateDis_ = QColor(96, 96, 96);
    QColor colorOffStateDis_ = QColor(96, 96, 96);
    TitleFitRules rules_;
    bool enableImmediately_ = true;
    mutable QString mTitle_;
    bool pressedFlag_ = false;
    bool hovered_ = false;
    bool titleCollapses_ = false;
    // The title's width at a height, kept for the title and font it was measured with.
    mutable QString titleWidthKey_;
    mutable int titleWidth_ = 0;
};

} // namespace lumivo
