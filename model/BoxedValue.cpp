#include "model/BoxedValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lumivo {
namespace {

constexpr std::string_view kKindNames[] = {"float", "int", "integer", "bool", "string"};

// Truncates toward zero and saturates, so that no double is ever converted
// out of range (which would be undefined behaviour).
std::int64_t saturatingInteger(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (value <= lo)
        return std::numeric_limits<std::int64_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

std::int32_t saturatingInt(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The leading decimal number of a text (after blanks), 0 when there is none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || std::isnan(value))
        return 0.0;
    return value;
}

bool textIsTrue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace

std::string_view boxKindName(BoxKind kind) {
    return kKindNames[static_cast<int>(kind)];
}

std::optional<BoxKind> boxKindFromName(std::string_view name) {
    for (int i = 0; i < 5; ++i) {
        if (kKindNames[i] == name)
            return static_cast<BoxKind>(i);
    }
    return std::nullopt;
}

BoxedValue BoxedValue::ofFloat(float value) {
    return {BoxKind::Float, value};
}
BoxedValue BoxedValue::ofInt(std::int32_t value) {
    return {BoxKind::Int, value};
}
BoxedValue BoxedValue::ofInteger(std::int64_t value) {
    return {BoxKind::Integer, value};
}
BoxedValue BoxedValue::ofBool(bool value) {
    return {BoxKind::Bool, value};
}
BoxedValue BoxedValue::ofString(std::string value) {
    return {BoxKind::String, std::move(value)};
}

double BoxedValue::doubleValue() const {
    switch (kind_) {
    case BoxKind::Float:
        return std::get<float>(value_);
    case BoxKind::Int:
        return std::get<std::int32_t>(value_);
    case BoxKind::Integer:
        return static_cast<double>(std::get<std::int64_t>(value_));
    case BoxKind::Bool:
        return std::get<bool>(value_) ? 1.0 : 0.0;
    case BoxKind::String:
        return leadingNumber(std::get<std::string>(value_));
    }
    return 0.0;
}

float BoxedValue::floatValue() const {
    if (kind_ == BoxKind::Float)
        return std::get<float>(value_);
    return static_cast<float>(doubleValue());
}

bool BoxedValue::boolValue() const {
    switch (kind_) {
    case BoxKind::Float:
        return std::get<float>(value_) != 0.0f;
    case BoxKind::Int:
        return std::get<std::int32_t>(value_) != 0;
    case BoxKind::Integer:
        return std::get<std::int64_t>(value_) != 0;
    case BoxKind::Bool:
        return std::get<bool>(value_);
    case BoxKind::String:
        return textIsTrue(std::get<std::string>(value_));
    }
    return false;
}

std::int64_t BoxedValue::integerValue() const {
    switch (kind_) {
    case BoxKind::Int:
        return std::get<std::int32_t>(value_);
    case BoxKind::Integer:
        return std::get<std::int64_t>(value_);
    case BoxKind::Bool:
        return std::get<bool>(value_) ? 1 : 0;
    case BoxKind::Float:
    case BoxKind::String:
        return saturatingInteger(doubleValue());
    }
    return 0;
}

std::int32_t BoxedValue::intValue() const {
    return saturatingInt(integerValue());
}

std::string BoxedValue::stringValue() const {
    switch (kind_) {
    case BoxKind::String:
        return std::get<std::string>(value_);
    case BoxKind::Float: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(std::get<float>(value_)));
        return text;
    }
    case BoxKind::Bool:
        return std::get<bool>(value_) ? "1" : "0";
    case BoxKind::Int:
    case BoxKind::Integer:
        return std::to_string(integerValue());
    }
    return {};
}

float floatValue(const OptionalBox& box) {
    return box ? box->floatValue() : 0.0f;
}
bool boolValue(const OptionalBox& box) {
    return box ? box->boolValue() : false;
}
std::int64_t integerValue(const OptionalBox& box) {
    return box ? box->integerValue() : 0;
}
std::int32_t intValue(const OptionalBox& box) {
    return box ? box->intValue() : 0;
}
std::string stringValue(const OptionalBox& box) {
    return box ? box->stringValue() : std::string();
}

} // namespace lumivo
