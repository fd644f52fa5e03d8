#include "widgets/OnlyDecimalNumberFormatter.h"

#include <QRegularExpression>

namespace lumivo {

bool OnlyDecimalNumberFormatter::isPartialStringValid(const QString& proposed) const {
    if (proposed.isEmpty()) {
        return true;
    }
    if (proposed.size() > maxLength_) {
        return false;
    }
    // Either separator may stand for the point; a second one is still refused.
    QString cLocale = proposed;
    cLocale.replace(decimalPoint_, QLatin1Char('.'));
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(cLocale).hasMatch();
}

} // namespace lumivo
