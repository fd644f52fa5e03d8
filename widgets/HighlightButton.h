// HighlightButton: a button whose look follows the pointer, chosen by its tag.
//
//   tag 101: shows its normal image, its selected image while the pointer is
//            over it;
//   tag 107: no image; a blue background, (55, 68, 170) at alpha 0.8 and
//            (75, 78, 190) at alpha 0.8 while the pointer is over it, corner radius 4;
//   101 and 107: a white, centred title in the system font at the button's size;
//   other tags: the look never changes.
// The pointer over it shows the pointing hand. A click shows the hover look and
// returns to the normal look 0.1 seconds later. setEnabled records the flag in
// isEnabledFlag() before enabling or disabling the button.
#pragma once

#include <QIcon>
#include <QPushButton>

class QTimer;

namespace lumivo {

class HighlightButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    static constexpr int kImageTag = 101;
    static constexpr int kBlueTag = 107;
    static constexpr int kFlashMilliseconds = 100;

    explicit HighlightButton(QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag);

    QIcon imgNormalState() const { return imgNormalState_; }
    QIcon imgSelectedState() const { return imgSelectedState_; }
    void setImgNormalState(const QIcon& icon);
    void setImgSelectedState(const QIcon& icon);

    // Whether the look shows the hover (highlighted) form now.
    bool isHighlighted() const { return highlighted_; }
    // The background of the current look (invalid when the button draws none).
    QColor currentBackground() const;

    void setButtonDefault();
    void setButtonHighlighted();

    bool isEnabledFlag() const { return isEnabled_; }
    void setEnabled(bool enabled);

    static QColor blueNormal();
    static QColor blueHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hasOwnLook() const { return tag_ == kImageTag || tag_ == kBlueTag; }
    void flashOnClick();

    int tag_ = 0;
    QIcon imgNormalState_;
    QIcon imgSelectedState_;
    bool highlighted_ = false;
    bool isEnabled_ = true;
    QTimer* flash_ = nullptr;
};

} // namespace lumivo
