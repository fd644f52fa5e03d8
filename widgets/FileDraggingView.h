// FileDraggingView: a drop target over the editor's working area.
//
// It accepts drags of image files without highlighting and reports the first
// image file of a drop with photoDropped().
#pragma once

#include "widgets/ImageDropWidget.h"

namespace lumivo {

class FileDraggingView : public ImageDropWidget {
    Q_OBJECT
public:
    explicit FileDraggingView(QWidget* parent = nullptr);

protected:
    bool highlightsOnEntering() const override { return false; }
};

} // namespace lumivo
