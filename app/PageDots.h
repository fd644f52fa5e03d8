// PageDots: one round dot per page in a row; the current page's dot is darker.
// A click on a dot selects its page (pageSelected). Dots are 25 pixels across,
// 5 apart; each is filled grey (115 for the current page, 217 for the others,
// 150 while pressed) inside a 2-pixel inset, with a faint outline.
#pragma once

#include <QWidget>

namespace lumivo {

class PageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotDiameter = 25;
    static constexpr int kDotSpacing = 5;

    explicit PageDots(QWidget* parent = nullptr);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);

    // The rectangle of the dot of a page, in the widget's coordinates.
    QRect dotRect(int page) const;
    // The page whose dot is at the point, or -1.
    int pageAt(QPoint pos) const;

    QSize sizeHint() const override;

signals:
    // The user clicked the dot of this page.
    void pageSelected(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pages_ = 0;
    int current_ = 0;
    int pressed_ = -1;
};

} // namespace lumivo
