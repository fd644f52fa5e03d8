// Validators that attach the formatters to Qt text fields: a refused edit is
// Invalid, so the field keeps its previous text. One validator may serve many
// fields.
#pragma once

#include "widgets/OnlyDecimalNumberFormatter.h"

#include <QValidator>

namespace lumivo {

class OnlyDecimalNumberValidator : public QValidator {
    Q_OBJECT
public:
    explicit OnlyDecimalNumberValidator(QObject* parent = nullptr) : QValidator(parent) {}
    OnlyDecimalNumberFormatter& formatter() { return formatter_; }
    State validate(QString& input, int& pos) const override;

private:
    OnlyDecimalNumberFormatter formatter_;
};

} // namespace lumivo
