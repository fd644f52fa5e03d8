#include "tests/support/QtAppEnvironment.h"
#include "widgets/DraggingView.h"
#include "widgets/DropPaths.h"
#include "widgets/FileDraggingView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

std::unique_ptr<QMimeData> filesDrag(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) {
        urls << QUrl::fromLocalFile(p);
    }
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> textDrag() {
    auto data = std::make_unique<QMimeData>();
    data->setText("some words from another program");
    return data;
}

// Sends an entering drag; returns whether the widget accepted it.
bool enter(QWidget& w, const QMimeData* data) {
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

bool drop(QWidget& w, const QMimeData* data) {
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

// ---- Decisions, without widgets ---------------------------------------------------------

TEST(DropPaths, EntryAndDropByTheFilesTypes) {
    struct Case {
        const char* what;
        std::optional<QStringList> paths;
        bool accepted;
        std::optional<QString> opened;
    };
    const Case cases[] = {
        {"three photos", QStringList{"/p/a.jpg", "/p/b.png", "/p/c.tif"}, true, "/p/a.jpg"},
        {"photo then text", QStringList{"/p/a.jpg", "/p/notes.txt"}, false, "/p/a.jpg"},
        {"text then photo", QStringList{"/p/notes.txt", "/p/a.jpg"}, false, "/p/a.jpg"},
        {"only text", QStringList{"/p/notes.txt"}, false, std::nullopt},
        {"no file paths", std::nullopt, true, std::nullopt},
    };
    const ImageTest byName = [](const QString& p) { return !p.endsWith(".txt"); };
    for (const Case& c : cases) {
        EXPECT_EQ(acceptsDraggedPaths(c.paths, byName), c.accepted) << c.what;
        EXPECT_EQ(imagePathToOpen(c.paths, byName), c.opened) << c.what;
    }
}

TEST(DropPaths, OnlyLocalFilesCountAsFilePaths) {
    EXPECT_EQ(filePathsOfDrag(nullptr), std::nullopt);
    EXPECT_EQ(filePathsOfDrag(textDrag().get()), std::nullopt);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.jpg")});
    EXPECT_EQ(filePathsOfDrag(&remote), std::nullopt);
    QMimeData mixed;
    mixed.setUrls({QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile("/p/b.jpg")});
    EXPECT_EQ(filePathsOfDrag(&mixed), QStringList{"/p/b.jpg"});
}

// ---- The two views -----------------------------------------------------------------------

// Records what the drop targets report.
struct Recorder {
    QStringList opened;
    int downs = 0;
    int ups = 0;
    int drags = 0;
    int wheels = 0;
    void listenTo(ImageDropWidget& view) {
        QObject::connect(&view, &ImageDropWidget::photoDropped,
                         [this](const QString& path) { opened << path; });
    }
    void listenTo(DraggingView& view) {
        listenTo(static_cast<ImageDropWidget&>(view));
        QObject::connect(&view, &DraggingView::mousePressed, [this] { ++downs; });
        QObject::connect(&view, &DraggingView::mouseDragged, [this] { ++drags; });
        QObject::connect(&view, &DraggingView::mouseReleased, [this] { ++ups; });
        QObject::connect(&view, &DraggingView::wheelTurned, [this] { ++wheels; });
    }
};

TEST(DropTargets, ImageFilesAreAcceptedAndTheFirstIsOpened) {
    Recorder recorder;
    FileDraggingView area;
    DraggingView preview;
    recorder.listenTo(area);
    recorder.listenTo(preview);
    const auto photos = filesDrag({"/p/one.jpg", "/p/two.png", "/p/three.webp"});

    // (Qt delivers a drop only to the widget that the drag entered last.)
    EXPECT_TRUE(enter(area, photos.get()));
    EXPECT_FALSE(area.isHighlighted()); // the working area accepts without highlight
    EXPECT_TRUE(drop(area, photos.get()));

    EXPECT_TRUE(enter(preview, photos.get()));
    EXPECT_TRUE(preview.isHighlighted());
    EXPECT_TRUE(drop(preview, photos.get()));
    EXPECT_FALSE(preview.isHighlighted());
    EXPECT_EQ(recorder.opened, (QStringList{"/p/one.jpg", "/p/one.jpg"}));
}

TEST(DropTargets, AMixedDragIsRefusedAndClearsTheHighlight) {
    DraggingView preview;
    preview.setHighlighted(true);
    EXPECT_FALSE(enter(preview, filesDrag({"/p/one.jpg", "/p/readme.txt"}).get()));
    EXPECT_FALSE(preview.isHighlighted());
    EXPECT_FALSE(enter(preview, filesDrag({"/p/readme.txt", "/p/one.jpg"}).get()));
}

TEST(DropTargets, LeavingClearsTheHighlight) {
    DraggingView preview;
    ASSERT_TRUE(enter(preview, filesDrag({"/p/one.jpg"}).get()));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&preview, &leave);
    EXPECT_FALSE(preview.isHighlighted());
}

TEST(DropTargets, ADragWithoutFilesIsAcceptedButOpensNothing) {
    Recorder recorder;
    FileDraggingView area;
    DraggingView preview;
    recorder.listenTo(area);
    recorder.listenTo(preview);
    const auto text = textDrag();
    EXPECT_TRUE(enter(preview, text.get()));
    EXPECT_TRUE(preview.isHighlighted());
    EXPECT_TRUE(drop(preview, text.get()));
    EXPECT_FALSE(preview.isHighlighted());
    EXPECT_TRUE(enter(area, text.get()));
    EXPECT_FALSE(area.isHighlighted());
    EXPECT_TRUE(drop(area, text.get()));
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST(DropTargets, TheHighlightIsAnOutlineInTheHighlightColour) {
    DraggingView preview;
    preview.resize(60, 40);
    QPalette palette = preview.palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    palette.setColor(QPalette::Window, QColor(0, 0, 0));
    preview.setPalette(palette);
    preview.setAutoFillBackground(true);
    preview.setHighlighted(true);
    const QImage shot = preview.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(58, 38), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(0, 0, 0));
    preview.setHighlighted(false);
    EXPECT_EQ(preview.grab().toImage().pixelColor(1, 1), QColor(0, 0, 0));
}

// The parent records whatever mouse events reach it.
class RecordingParent : public QWidget {
public:
    int events = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++events; }
    void mouseReleaseEvent(QMouseEvent*) override { ++events; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++events; }
    void mouseMoveEvent(QMouseEvent*) override { ++events; }
    void wheelEvent(QWheelEvent*) override { ++events; }
};

void sendMouse(QWidget& w, QEvent::Type type, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

TEST(DraggingViewEvents, SingleClicksDragsAndTheWheelAreReportedAndGoNoFurther) {
    RecordingParent parent;
    auto* preview = new DraggingView(&parent);
    Recorder recorder;
    recorder.listenTo(*preview);

    sendMouse(*preview, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(*preview, QEvent::MouseMove, Qt::LeftButton);
    sendMouse(*preview, QEvent::MouseMove, Qt::LeftButton);
    sendMouse(*preview, QEvent::MouseButtonRelease, Qt::NoButton);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &wheel);

    EXPECT_EQ(recorder.downs, 1);
    EXPECT_EQ(recorder.drags, 2);
    EXPECT_EQ(recorder.ups, 1);
    EXPECT_EQ(recorder.wheels, 1);
    EXPECT_EQ(parent.events, 0);
}

TEST(DraggingViewEvents, TheSecondClickOfADoubleClickIsDropped) {
    DraggingView preview;
    Recorder recorder;
    recorder.listenTo(preview);
    // What the window system sends for a double click.
    sendMouse(preview, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(preview, QEvent::MouseButtonRelease, Qt::NoButton);
    sendMouse(preview, QEvent::MouseButtonDblClick, Qt::LeftButton);
    sendMouse(preview, QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(recorder.downs, 1);
    EXPECT_EQ(recorder.ups, 1);
    // A later single click is passed on again.
    sendMouse(preview, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(preview, QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(recorder.downs, 2);
    EXPECT_EQ(recorder.ups, 2);
}

} // namespace
} // namespace lumivo
