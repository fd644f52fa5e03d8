// ImageDropWidget: the common part of the two drop targets.
//
// It accepts drags of image files (by the files' type, judged by name), keeps the
// drop highlight and draws it as a 6-pixel outline in the palette's highlight
// colour, and reports the first image path of a drop with photoDropped().
#pragma once

#include "widgets/DropPaths.h"

#include <QWidget>

namespace lumivo {

class ImageDropWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImageDropWidget(QWidget* parent = nullptr);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // The image test (the platform's test by default); tests replace it.
    void setImageTest(ImageTest test) { isImage_ = std::move(test); }

signals:
    // A drop of image files opens its first one.
    void photoDropped(const QString& path);

protected:
    // Whether an accepted entering drag turns the highlight on.
    virtual bool highlightsOnEntering() const = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageTest isImage_;
    bool highlighted_ = false;
};

} // namespace lumivo
