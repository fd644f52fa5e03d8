// PromotionWindow: the recommended-applications window shown after the main
// window has closed. It shows one entry at a time (icon, name, description and an
// install button), moves to the next one every 4 seconds, and lets the user pick
// an entry with the page dots, which stops the rotation for good. Its Quit button
// and its close both end the program; with "Don't remind me again" ticked, the
// window is not shown again.
#pragma once

#include "app/RecommendedApps.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class PromotionWindow;
}

namespace lumivo {

class PageDots;

class PromotionWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRotationMsec = 4000;
    // The page dots' bottom edge sits this far above the window's bottom.
    static constexpr int kDotsBottomOffset = 50;

    explicit PromotionWindow(QWidget* parent = nullptr);
    ~PromotionWindow() override;

    // Takes the entries to show and shows the first; the page dots get one dot each.
    void setEntries(std::vector<PromotionEntry> entries);
    const std::vector<PromotionEntry>& entries() const { return arrOurApps_; }
    int selectedRecommendedAppIndex() const { return selectedRecommendedAppIndex_; }

    // Titles from the string table (`lookup` gives the text of a key).
    void setLocalizedStrings(const std::function<QString(const char* key)>& lookup);

    // Starts the rotation (unless a dot was clicked before).
    void startRotation();
    bool isRotating() const { return timerOfApps_.isActive(); }
    // Tests rotate faster.
    void setRotationInterval(int msec) { timerOfApps_.setInterval(msec); }

    // The next entry, wrapping after the last (the rotation timer).
    void changeAppDetail();
    // The user clicked a dot: stop the rotation for good and show that entry.
    void pageControlDidSelectPageAtIndex(int index);
    // Opens the shown entry's install address.
    void btnOpenSuggestedAppTapped();
    // Quit: remembers "Don't remind me again" and asks for the end of the program.
    void btnQuitApp();

    PageDots* pageControl() const { return control_; }
    Ui::PromotionWindow* ui() const { return ui_.get(); }

signals:
    // The program should end (the Quit button, or the window was closed).
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEntry(int index);
    void placePageControl();
    void rememberDontShow();

    std::unique_ptr<Ui::PromotionWindow> ui_;
    PageDots* control_ = nullptr;
    QTimer timerOfApps_;
    std::vector<PromotionEntry> arrOurApps_;
    int selectedRecommendedAppIndex_ = 0;
    bool rotationStopped_ = false;
    bool finished_ = false;
};

} // namespace lumivo
