#include "widgets/IMGButton.h"

#include "widgets/FocusRing.h"
#include "widgets/LookResources.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace lumivo {

namespace {

constexpr int kIconGap = 6;
constexpr double kDisabledIconOpacity = 0.45;

} // namespace

IMGButton::IMGButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The Tab key reaches the button; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    rules_.systemFont = QApplication::font();
}

void IMGButton::setButtonImages(const std::array<QString, 9>& onState,
                                const std::array<QString, 9>& offState) {
    for (int look = 0; look < 3; ++look) {
        for (int slice = 0; slice < 3; ++slice) {
            images_[1][look][slice] = onState[look * 3 + slice];
            images_[0][look][slice] = offState[look * 3 + slice];
        }
    }
    pressedFlag_ = false;
    updateGeometry();
    update();
}

void IMGButton::setButtonsImages(const std::array<QString, 9>& bothStates) {
    setButtonImages(bothStates, bothStates);
}

QString IMGButton::imageName(bool on, Look look, Slice slice) const {
    return images_[on ? 1 : 0][static_cast<int>(look)][static_cast<int>(slice)];
}

void IMGButton::setImgMouseHover(const QString& name) {
    imgMouseHover_ = name;
    update();
}

void IMGButton::setColorOnState(const QColor& c) {
    colorOnState_ = c;
    update();
}
void IMGButton::setColorOffState(const QColor& c) {
    colorOffState_ = c;
    update();
}
void IMGButton::setColorOnStateDis(const QColor& c) {
    colorOnStateDis_ = c;
    update();
}
void IMGButton::setColorOffStateDis(const QColor& c) {
    colorOffStateDis_ = c;
    update();
}

void IMGButton::setMargins(const TitleMargins& margins) {
    rules_.margins = margins;
    update();
}

void IMGButton::setIsMultiLine(bool on) {
    rules_.isMultiLine = on;
    update();
}

void IMGButton::setMakeBoldFont(bool on) {
    rules_.makeBoldFont = on;
    update();
}

void IMGButton::setMultiLineStr(const QString& separator) {
    rules_.multiLineSeparator = separator;
    update();
}

IMGButton::Look IMGButton::currentLook() const {
    if (!isEnabled()) {
        return Look::Disabled;
    }
    return pressedFlag_ ? Look::Pressed : Look::Normal;
}

QColor IMGButton::currentTitleColor() const {
    const bool on = isChecked();
    if (isEnabled()) {
        return on ? colorOnState_ : colorOffState_;
    }
    return on ? colorOnStateDis_ : colorOffStateDis_;
}

int IMGButton::iconRoom() const {
    return icon().isNull() ? 0 : iconSize().width() + kIconGap;
}

std::optional<FittedTitle> IMGButton::fittedTitle() const {
    if (text().isEmpty()) {
        return std::nullopt;
    }
    TitleFitRules rules = rules_;
    rules.margins.left += iconRoom();
    rules.systemFont = font();
    return fitTitle(text(), QSizeF(size()), rules, measureWithFontMetrics);
}

void IMGButton::setTitleCollapses(bool on) {
    titleCollapses_ = on;
    update();
}

int IMGButton::titleWidthAtHeight(int height) const {
    const QString key = QStringLiteral("%1|%2|%3").arg(text()).arg(height).arg(font().toString());
    if (key != titleWidthKey_) {
        // The width of the title at the size the height allows, so that titles of
        // buttons of one height are drawn alike.
        TitleFitRules rules = rules_;
        rules.systemFont = font();
        const std::optional<FittedTitle> fitted =
            fitTitleForm(text(), QSizeF(10000, height), false, rules, measureWithFontMetrics);
        titleWidth_ = fitted ? int(std::ceil(fitted->textSize.width())) + 4
                             : fontMetrics().horizontalAdvance(text()) + 8;
        titleWidthKey_ = key;
    }
    return titleWidth_;
}

QSize IMGButton::sizeHint() const {
    return naturalSize(!text().isEmpty());
}

QSize IMGButton::iconOnlySizeHint() const {
    return naturalSize(false);
}

QSize IMGButton::naturalSize(bool withTitle) const {
    int width = rules_.margins.left + rules_.margins.right + iconRoom();
    int height = 0;
    for (int slice = 0; slice < 3; ++slice) {
        const QSize natural = lookImageSize(images_[0][0][slice]);
        width += slice == 1 ? 0 : natural.width();
        height = std::max(height, natural.height());
    }
    if (minimumHeight() > 0) {
        height = minimumHeight();
    }
    if (!icon().isNull()) {
        height = std::max(height, iconSize().height() + 8);
    }
    if (withTitle) {
        width += titleWidthAtHeight(height);
    }
    return {std::max(width, height), std::max(height, 12)};
}

bool IMGButton::showsTitle() const {
    if (text().isEmpty()) {
        return false;
    }
    return !titleCollapses_ || icon().isNull() || width() >= sizeHint().width();
}

void IMGButton::drawThreePart(QPainter& painter, const QRectF& rect, const QString& start,
                              const QString& middle, const QString& end) const {
    const qreal dpr = devicePixelRatioF();
    const int height = int(rect.height());
    const auto capWidth = [height](const QString& name) {
        const QSize natural = lookImageSize(name);
        if (natural.isEmpty()) {
            return 0;
        }
        // End caps keep their natural width at the button's height.
        return int(natural.width() * qreal(height) / natural.height() + 0.5);
    };
    const int startWidth = std::min(capWidth(start), int(rect.width()));
    const int endWidth = std::min(capWidth(end), int(rect.width()) - startWidth);
    const int middleWidth = int(rect.width()) - startWidth - endWidth;
    const int x = int(rect.x());
    const int y = int(rect.y());
    if (startWidth > 0) {
        painter.drawPixmap(x, y, lookImage(start, QSize(startWidth, height), dpr));
    }
    if (middleWidth > 0) {
        painter.drawPixmap(x + startWidth, y, lookImage(middle, QSize(middleWidth, height), dpr));
    }
    if (endWidth > 0) {
        painter.drawPixmap(x + startWidth + middleWidth, y,
                           lookImage(end, QSize(endWidth, height), dpr));
    }
}

void IMGButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int on = isChecked() ? 1 : 0;
    const auto& slices = images_[on][static_cast<int>(currentLook())];
    drawThreePart(painter, rect(), slices[0], slices[1], slices[2]);

    if (hovered_ && !isChecked() && isEnabled() && !imgMouseHover_.isEmpty()) {
        const auto& onNormal = images_[1][static_cast<int>(Look::Normal)];
        drawThreePart(painter, rect(), onNormal[0], onNormal[1], imgMouseHover_);
    }

    const QPointF pressOffset = pressedFlag_ ? QPointF(1, 1) : QPointF(0, 0);
    const bool drawTitle = showsTitle();
    if (!icon().isNull()) {
        const QSize iconArea = iconSize();
        const int left = drawTitle ? rules_.margins.left : (width() - iconArea.width()) / 2;
        const QRect iconRect(QPoint(left, (height() - iconArea.height()) / 2), iconArea);
        // A disabled button's icon is faded like its title, so that it reads as
        // off on the dark bar; a press (which disables the button meanwhile) does not fade it.
        const bool faded = !isEnabled() && !pressedFlag_;
        painter.save();
        painter.setOpacity(faded ? kDisabledIconOpacity : 1.0);
        icon().paint(&painter, iconRect.translated(pressOffset.toPoint()), Qt::AlignCenter,
                     faded ? QIcon::Disabled : QIcon::Normal);
        painter.restore();
    }

    paintFocusRing(painter, *this, QRectF(rect()), 6.0);
    if (!drawTitle) {
        mTitle_.clear();
        return;
    }
    const std::optional<FittedTitle> fitted = fittedTitle();
    mTitle_ = fitted ? fitted->text : text();
    painter.setPen(currentTitleColor());
    if (fitted) {
        painter.setFont(fitted->font);
        painter.drawText(fitted->rect.translated(pressOffset), int(fitted->alignment),
                         fitted->text);
    } else {
        QRectF area = QRectF(rect()).adjusted(rules_.margins.left + iconRoom(), rules_.margins.top,
                                              -rules_.margins.right, -rules_.margins.bottom);
        painter.drawText(area.translated(pressOffset), Qt::AlignCenter, text());
    }
}

bool IMGButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void IMGButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !acceptsPress()) {
        event->ignore();
        return;
    }
    pressedFlag_ = true;
    event->accept();
    update();
}

void IMGButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedFlag_) {
        event->ignore();
        return;
    }
    pressedFlag_ = false;
    event->accept();
    update();
    if (!hitButton(event->position().toPoint())) {
        return; // released outside: free again, no action
    }
    if (!enableImmediately_) {
        // Stays unavailable until its owner enables it again.
        setEnabled(false);
    }
    if (isCheckable()) {
        setChecked(!isChecked());
    }
    emit clicked(isChecked());
}

void IMGButton::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovered_) {
        hovered_ = inside;
        update();
    }
    event->accept();
}

void IMGButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IMGButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace lumivo
