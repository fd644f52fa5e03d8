// FileDraggingView: a drop target over the editor's working area.
//
// It accepts drags of image files without highlighting and hands the first image
// file of a drop to its delegate.
#pragma once

#include "widgets/ImageDropWidget.h"

namespace lumivo {

class FileDraggingViewDelegate {
public:
    virtual ~FileDraggingViewDelegate() = default;
    virtual void photoDraggedWithPath(const QString& path) = 0;
};

class FileDraggingView : public ImageDropWidget {
    Q_OBJECT
public:
    explicit FileDraggingView(QWidget* parent = nullptr);

    // The delegate is not owned and must outlive the view (or be reset first).
    void setDelegate(FileDraggingViewDelegate* delegate) { delegate_ = delegate; }
    FileDraggingViewDelegate* delegate() const { return delegate_; }

protected:
    bool highlightsOnEntering() const override { return false; }
    void deliverPath(const QString& path) override;

private:
    FileDraggingViewDelegate* delegate_ = nullptr;
};

} // namespace lumivo
