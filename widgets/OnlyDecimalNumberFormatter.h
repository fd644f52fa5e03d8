// OnlyDecimalNumberFormatter: lets only decimal numbers be typed into a field.
//
// The check sees the whole proposed text after each edit. An empty text is
// accepted (the field can be cleared); otherwise the text must be one decimal
// number — optional white space, an optional sign, digits with an optional
// decimal point and an optional exponent, optional white space — and at most
// maximumLength() characters long. The decimal point is "." and, where the
// user's language writes another one (German ","), that one too. A lone sign,
// letters or a second number are refused, and the field keeps the text it had
// before.
#pragma once

#include <QString>
#include <climits>

namespace lumivo {

class OnlyDecimalNumberFormatter {
public:
    void setMaximumLength(int length) { maxLength_ = length; }
    int maximumLength() const { return maxLength_; }

    // The language's own decimal separator, accepted beside ".".
    void setDecimalPoint(QChar point) { decimalPoint_ = point; }
    QChar decimalPoint() const { return decimalPoint_; }

    bool isPartialStringValid(const QString& proposed) const;

private:
    int maxLength_ = INT_MAX;
    QChar decimalPoint_ = QLatin1Char('.');
};

} // namespace lumivo
