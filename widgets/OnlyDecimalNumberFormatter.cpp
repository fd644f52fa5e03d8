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
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(proposed).hasMatch();
}

} // namespace lumivo
