#include "widgets/FormatterValidators.h"

#include <QLocale>

namespace lumivo {

OnlyDecimalNumberValidator::OnlyDecimalNumberValidator(QObject* parent) : QValidator(parent) {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1) {
        formatter_.setDecimalPoint(point.front());
    }
}

QValidator::State OnlyDecimalNumberValidator::validate(QString& input, int& /*pos*/) const {
    if (formatter_.isPartialStringValid(input)) {
        return Acceptable;
    }
    // A number being typed ("-", ".", "1e-") becomes one with the next digit:
    // the field shows it, but it is not a value yet and Return does not take it.
    if (formatter_.isPartialStringValid(input + QLatin1Char('0'))) {
        return Intermediate;
    }
    return Invalid;
}

} // namespace lumivo
