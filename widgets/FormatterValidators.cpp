#include "widgets/FormatterValidators.h"

namespace lumivo {

QValidator::State OnlyDecimalNumberValidator::validate(QString& input, int& /*pos*/) const {
    return formatter_.isPartialStringValid(input) ? Acceptable : Invalid;
}

} // namespace lumivo
