// BoxedValue: one stored value of a settings record.
//
// A boxed value remembers the kind it was stored with (a 32-bit float, a
// 32-bit int, a 64-bit integer, a boolean or a text) so that it survives the
// settings file unchanged, and answers float, boolean and integer reads
// whatever its kind. Fields hold an std::optional<BoxedValue>; the free read
// functions at the end treat an absent value as 0 (false, empty).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumivo {

// The kinds, named as the settings file names them.
enum class BoxKind { Float, Int, Integer, Bool, String };

// "float", "int", "integer", "bool", "string".
std::string_view boxKindName(BoxKind kind);
// The kind for an archive name; nullopt for an unknown name.
std::optional<BoxKind> boxKindFromName(std::string_view name);

class BoxedValue {
public:
    static BoxedValue ofFloat(float value);
    static BoxedValue ofInt(std::int32_t value);
    static BoxedValue ofInteger(std::int64_t value);
    static BoxedValue ofBool(bool value);
    static BoxedValue ofString(std::string value);

    BoxKind kind() const { return kind_; }

    // Numbers convert as numbers (a float is truncated toward zero for the
    // integer reads, saturating at the type's limits; NaN reads as 0). A text
    // reads its leading decimal number, 0 when there is none; its boolean is
    // true when it starts with Y, y, T, t or a non-zero digit.
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    std::int64_t integerValue() const;
    std::int32_t intValue() const;
    // The text of a string; a number reads as its decimal text.
    std::string stringValue() const;

    // Same kind and same stored value.
    friend bool operator==(const BoxedValue&, const BoxedValue&) = default;

private:
    using Storage = std::variant<float, std::int32_t, std::int64_t, bool, std::string>;
    BoxedValue(BoxKind kind, Storage value) : kind_(kind), value_(std::move(value)) {}

    BoxKind kind_;
    Storage value_;
};

using OptionalBox = std::optional<BoxedValue>;

// Reads of a field that may be absent: an absent value reads as 0, false or "".
float floatValue(const OptionalBox& box);
bool boolValue(const OptionalBox& box);
std::int64_t integerValue(const OptionalBox& box);
std::int32_t intValue(const OptionalBox& box);
std::string stringValue(const OptionalBox& box);

} // namespace lumivo
