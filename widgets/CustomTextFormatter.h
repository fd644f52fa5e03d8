// CustomTextFormatter: a pass-through text formatter with a length limit.
#pragma once

#include <QString>
#include <climits>

namespace lumivo {

class CustomTextFormatter {
public:
    void setMaximumLength(int length) { maxLength_ = length; }
    int maximumLength() const { return maxLength_; }

    // The value is the text itself, both ways; reading never fails.
    QString stringForObjectValue(const QString& value) const { return value; }
    QString getObjectValue(const QString& text) const { return text; }

    // Accepts a proposed text of at most maximumLength() characters.
    bool isPartialStringValid(const QString& proposed) const {
        return proposed.size() <= maxLength_;
    }

private:
    int maxLength_ = INT_MAX;
};

} // namespace lumivo
