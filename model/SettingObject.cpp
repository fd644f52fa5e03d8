/*
 * Expands the LUMIVO_SETTING_FIELDS rows into parallel tables of names, archive positions and
 * starting values, all indexed by the SettingField number. Lookups and the default constructor
 * read those tables, so a row added to the macro reaches them all. The names and positions are
 * compile-time constants, while the starting values are built on first use.
 */
#include "model/SettingObject.h"

#include <utility>

namespace lumivo {
namespace {

// The default column of the field table.
namespace initial {
struct Value {
    OptionalBox box;
    // Kept apart from the box because NoText() leaves the box empty, and an empty box cannot tell
    // a text field from any other.
    bool text = false;
};
Value Bool(bool b) {
    return {BoxedValue::ofBool(b)};
}
Value Float(float f) {
    return {BoxedValue::ofFloat(f)};
}
Value Int(std::int32_t i) {
    return {BoxedValue::ofInt(i)};
}
Value Integer(std::int64_t i) {
    return {BoxedValue::ofInteger(i)};
}
Value Text(const char* s) {
    return {BoxedValue::ofString(s), true};
}
Value NoText() {
    return {std::nullopt, true};
}
} // namespace initial

constexpr std::array<std::string_view, kSettingFieldCount> kFieldNames = {
#define LUMIVO_SETTING_FIELD_NAME(name, Name, position, value) #name,
    LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_NAME)
#undef LUMIVO_SETTING_FIELD_NAME
};

constexpr std::array<std::size_t, kSettingFieldCount> kArchivePositions = {
#define LUMIVO_SETTING_FIELD_POSITION(name, Name, position, value) position,
    LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_POSITION)
#undef LUMIVO_SETTING_FIELD_POSITION
};

constexpr std::array<SettingField, kSettingFieldCount> archiveOrder() {
    std::array<SettingField, kSettingFieldCount> order{};
    for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
        // Inverts the table: applyHDR is field 0 with position 2, so order[2] becomes applyHDR,
        // and dateString, position 0, lands in order[0].
        order[kArchivePositions[i]] = static_cast<SettingField>(i);
    }
    return order;
}

// As many positions as places, all in range and none repeated, means every place is filled.
// Otherwise archiveOrder() would lose a field and leave a gap reading as field 0.
constexpr bool archivePositionsArePlaces() {
    std::array<bool, kSettingFieldCount> taken{};
    for (std::size_t position : kArchivePositions) {
        // The range test must come first, since it guards the index into taken.
        if (position >= kSettingFieldCount || taken[position]) {
            return false;
        }
        taken[position] = true;
    }
    return true;
}
static_assert(archivePositionsArePlaces(),
              "every field needs its own archive position from 0 to the field count - 1");

const std::array<initial::Value, kSettingFieldCount>& initialValues() {
    // Each row's default is pasted after initial::, so Int(50) calls initial::Int(50).
    static const std::array<initial::Value, kSettingFieldCount> values = {
#define LUMIVO_SETTING_FIELD_INITIAL(name, Name, position, value) initial::value,
        LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_INITIAL)
#undef LUMIVO_SETTING_FIELD_INITIAL
    };
    return values;
}

} // namespace

std::string_view settingFieldName(SettingField field) {
    return kFieldNames[static_cast<std::size_t>(field)];
}

// The match is exact, including case: "HdrAmount" is found, "hdrAmount" gives nullopt.
std::optional<SettingField> settingFieldFromName(std::string_view name) {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (kFieldNames[i] == name)
            return static_cast<SettingField>(i);
    }
    return std::nullopt;
}

const std::array<SettingField, kSettingFieldCount>& allSettingFields() {
    static const std::array<SettingField, kSettingFieldCount> fields = [] {
        std::array<SettingField, kSettingFieldCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<SettingField>(i);
        return all;
    }();
    return fields;
}

const std::array<SettingField, kSettingFieldCount>& settingFieldArchiveOrder() {
    static constexpr std::array<SettingField, kSettingFieldCount> order = archiveOrder();
    return order;
}

bool isTextSettingField(SettingField field) {
    return initialValues()[static_cast<std::size_t>(field)].text;
}

// Goes through the tag constructor, which skips the defaults copied below.
SettingObject SettingObject::bare() {
    return SettingObject(BareTag{});
}

SettingObject::SettingObject() {
    for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
        fields_[i] = initialValues()[i].box;
    }
}

} // namespace lumivo
