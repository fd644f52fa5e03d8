// TitleFitting: how an image button fits its title into its bounds.
//
// Font sizes 5, 6, ..., 50 of "Lucida Grande" are tried until the title no
// longer fits the available area (the bounds less the margins) in width or in
// height; the title is then drawn in the system font one point smaller than
// the first size that overflowed, centred. With the bold rule allowed, an
// overflowing width strictly between 200 and 245 points gives "Lucida Grande"
// bold at 20 points instead. A title that still fits at 50 points gets no
// fitted form. The text rectangle starts at the left margin, spans the
// available width and is centred vertically in the available height.
//
// The two-line form splits the title at a separator: two words become
// "first\nsecond", more words are joined back half and half around one
// newline. A multi-line button fits both forms of a title of more than one
// word and keeps the one whose text covers the larger area.
//
// Text is measured through a function so that the rules can be checked
// without depending on the fonts of the machine.
#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace lumivo {

struct TitleMargins {
    int left = 5;
    int right = 5;
    int top = 5;
    int bottom = 5;
    // Top and bottom margins of the two-line form.
    int topMultiLine = 2;
    int bottomMultiLine = 2;
};

// The size a text takes in a font (lines separated by '\n').
using TitleMeasure = std::function<QSizeF(const QString& text, const QFont& font)>;

struct FittedTitle {
    QString text;
    QFont font;
    Qt::Alignment alignment;
    QRectF rect;
    QSizeF textSize; // the measured size of the text in the chosen font
};

struct TitleFitRules {
    TitleMargins margins;
    bool isMultiLine = false;
    bool makeBoldFont = false;
    QString multiLineSeparator = QStringLiteral(" ");
    QFont systemFont;
};

constexpr int kTitleSmallestSize = 5;
constexpr int kTitleLargestSize = 50;

// "Lucida Grande" at a size; the system substitutes a similar face where it is missing.
QFont titleFont(qreal pointSize, bool bold = false);

// The title split over two lines at the separator (see above); a title of one
// word, or one that already holds a newline, comes back unchanged.
QString twoLineTitle(const QString& title, const QString& separator);

// One form of the title fitted into the bounds (twoLine picks the margins).
std::optional<FittedTitle> fitTitleForm(const QString& text, QSizeF bounds, bool twoLine,
                                        const TitleFitRules& rules, const TitleMeasure& measure);

// The title as drawn: the one-line form, or for a multi-line button the larger of both forms.
std::optional<FittedTitle> fitTitle(const QString& title, QSizeF bounds, const TitleFitRules& rules,
                                    const TitleMeasure& measure);

// Measures with the fonts of this machine.
QSizeF measureWithFontMetrics(const QString& text, const QFont& font);

} // namespace lumivo
