// ImageDropWidget: the common part of the two drop targets.
//
// It accepts drags of image files (by the files' type, judged by name), keeps the
// drop highlight and draws it as a 6-pixel outline in the palette's highlight
// colour, and hands the first image path of a drop to deliverPath().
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

protected:
    // Whether an accepted entering drag turns the highlight on.
    virtual bool highlightsOnEntering() const = 0;
    // Receives the path that a drop opens.
    virtual void deliverPath(const QString& path) = 0;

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
