// Validators that attach the formatters to Qt text fields: a refused edit is
// Invalid, so the field keeps its previous text; the start of a number that one
// more digit completes ("-") is Intermediate, shown but not yet taken. One
// validator may serve many fields.
#pragma once

#include "widgets/OnlyDecimalNumberFormatter.h"

#include <QValidator>

namespace lumivo {

class OnlyDecimalNumberValidator : public QValidator {
    Q_OBJECT
public:
    // Accepts the decimal separator of the current default locale beside ".".
    explicit OnlyDecimalNumberValidator(QObject* parent = nullptr);
    OnlyDecimalNumberFormatter& formatter() { return formatter_; }
    State validate(QString& input, int& pos) const override;

private:
    OnlyDecimalNumberFormatter formatter_;
};

} // namespace lumivo
