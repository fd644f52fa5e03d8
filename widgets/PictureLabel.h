// PictureLabel: a label that shows its pixmap stretched over its contents,
// painting only the part the screen asks for.
//
// A plain QLabel with scaledContents scales the whole pixmap to the label's
// full size on the first paint after each change, on the main thread: for a
// magnified preview that is a picture several times the window's size, most of
// it hidden. This label draws the pixmap into its contents rectangle through
// the painter instead, with smooth filtering, clipped to the exposed region, so
// the cost follows what is visible and nothing is kept. A picture with
// transparency is drawn over a checker pattern.
#pragma once

#include <QLabel>

namespace lumivo {

class PictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit PictureLabel(QWidget* parent = nullptr);

    // Where the pixmap is drawn: the contents when stretched, else placed by the alignment.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumivo
