/*
 * Picks text, font and rectangle for a button title by trial measurement. fitTitle runs
 * fitTitleForm on the title as given and, for multi-line buttons, on the output of twoLineTitle,
 * then compares the measured areas. All measuring goes through the caller's function;
 * measureWithFontMetrics is one with the matching signature.
 */
#include "widgets/TitleFitting.h"

#include <QFontMetricsF>
#include <QStringList>

namespace lumivo {

QFont titleFont(qreal pointSize, bool bold) {
    QFont font(QStringLiteral("Lucida Grande"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QString twoLineTitle(const QString& title, const QString& separator) {
    if (title.contains(QLatin1Char('\n')) || separator.isEmpty()) {
        return title;
    }
    // Empty parts are dropped, so repeated separators collapse into one when the words are joined
    // again.
    const QStringList words = title.split(separator, Qt::SkipEmptyParts);
    if (words.size() < 2) {
        return title;
    }
    // Rounds up, so an odd word goes to the first line: five words split three and two.
    const qsizetype firstLine = (words.size() + 1) / 2;
    return words.mid(0, firstLine).join(separator) + QLatin1Char('\n') +
           words.mid(firstLine).join(separator);
}

std::optional<FittedTitle> fitTitleForm(const QString& text, QSizeF bounds, bool twoLine,
                                        const TitleFitRules& rules, const TitleMeasure& measure) {
    const TitleMargins& m = rules.margins;
    const int top = twoLine ? m.topMultiLine : m.top;
    const int bottom = twoLine ? m.bottomMultiLine : m.bottom;
    const qreal width = bounds.width() - (m.left + m.right);
    const qreal height = bounds.height() - (top + bottom);

    for (int size = kTitleSmallestSize; size <= kTitleLargestSize; ++size) {
        const QSizeF tried = measure(text, titleFont(size));
        // An exact fit counts as fitting. If size 5 already overflows, the result is 4 points.
        if (tried.width() <= width && tried.height() <= height) {
            continue;
        }
        FittedTitle fitted;
        fitted.text = text;
        fitted.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        // Tests the width at the overflowing size, even when only the height overflowed.
        if (rules.makeBoldFont && tried.width() > 200.0 && tried.width() < 245.0) {
            fitted.font = titleFont(20, true);
        } else {
            fitted.font = rules.systemFont;
            fitted.font.setPointSizeF(size - 1);
        }
        // Measured again because the chosen font differs from the one tried; the rectangle and
        // fitTitle's area comparison use this size.
        fitted.textSize = measure(text, fitted.font);
        fitted.rect = QRectF(m.left, top + (height - fitted.textSize.height()) / 2.0, width,
                             fitted.textSize.height());
        return fitted;
    }
    return std::nullopt;
}

std::optional<FittedTitle> fitTitle(const QString& title, QSizeF bounds, const TitleFitRules& rules,
                                    const TitleMeasure& measure) {
    std::optional<FittedTitle> oneLine = fitTitleForm(title, bounds, false, rules, measure);
    if (!rules.isMultiLine) {
        return oneLine;
    }
    const QString split = twoLineTitle(title, rules.multiLineSeparator);
    // A title with its own newline also comes back unchanged, but still gets the second fit with
    // the multi-line margins.
    if (split == title && !title.contains(QLatin1Char('\n'))) {
        return oneLine;
    }
    std::optional<FittedTitle> twoLines = fitTitleForm(split, bounds, true, rules, measure);
    if (!oneLine) {
        return twoLines;
    }
    if (!twoLines) {
        return oneLine;
    }
    const auto area = [](const FittedTitle& f) { return f.textSize.width() * f.textSize.height(); };
    // Equal areas keep the one-line form.
    return area(*twoLines) > area(*oneLine) ? twoLines : oneLine;
}

QSizeF measureWithFontMetrics(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    // This overload breaks lines at newlines, and the huge rectangle leaves the text
    // unconstrained.
    return metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
}

} // namespace lumivo
