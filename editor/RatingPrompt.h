// RatingPrompt: the sheet that asks for a rating after a good save, and the
// rating itself: the store page, or the project's web page when no software
// centre opens it.
#pragma once

#include <QObject>
#include <memory>

class QDialog;

namespace Ui {
class RateUsSheet;
}

namespace lumivo {

class MainScreenViewController;

class RatingPrompt : public QObject {
    Q_OBJECT
public:
    explicit RatingPrompt(MainScreenViewController& editor);
    ~RatingPrompt() override;

    // Shows the sheet with its texts in the string table's language.
    void ask();
    // The sheet's Yes: the sheet goes and the store page opens.
    void accept();
    // The sheet's No.
    void decline();
    // Opens the store page; only a page that opened counts as rated.
    void rate();
    // Says that the store page did not open (nothing was rated) and offers the
    // project's web page instead.
    void offerProjectWebPage();

    QDialog* sheet() const { return sheet_; }

private:
    MainScreenViewController& editor_;
    std::unique_ptr<Ui::RateUsSheet> ui_;
    QDialog* sheet_;
};

} // namespace lumivo
