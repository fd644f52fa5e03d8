/*
 * Pins down the value box and the two model types built on it: what each kind of box answers to
 * each read, which defaults a new setting record holds, and how an action entry keeps its record.
 * Boxes remember the kind they were made with, and an absent box reads as zero, false or empty
 * text. The record tests loop over allSettingFields, so a field added there is checked against the
 * general rule unless it is listed among the exceptions.
 */
#include "model/ActionObject.h"
#include "model/BoxedValue.h"
#include "model/SettingObject.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace lumivo {
namespace {

TEST(BoxedValue, KeepsItsKindAndAnswersEveryRead) {
    struct Case {
        BoxedValue box;
        BoxKind kind;
        float asFloat;
        bool asBool;
        std::int64_t asInteger;
    };
    // Integer reads cut towards zero, so -2.9 gives -2. Text is read by its leading number, so
    // 12.5px gives 12.5 and 12, and text without one gives 0. Truth is judged separately for text:
    // yes is true although its number is 0, while no and empty text are false.
    const Case cases[] = {
        {BoxedValue::ofFloat(15.75f), BoxKind::Float, 15.75f, true, 15},
        {BoxedValue::ofFloat(-2.9f), BoxKind::Float, -2.9f, true, -2},
        {BoxedValue::ofFloat(0.0f), BoxKind::Float, 0.0f, false, 0},
        {BoxedValue::ofInt(50), BoxKind::Int, 50.0f, true, 50},
        {BoxedValue::ofInteger(-7), BoxKind::Integer, -7.0f, true, -7},
        {BoxedValue::ofBool(true), BoxKind::Bool, 1.0f, true, 1},
        {BoxedValue::ofBool(false), BoxKind::Bool, 0.0f, false, 0},
        {BoxedValue::ofString("12.5px"), BoxKind::String, 12.5f, true, 12},
        {BoxedValue::ofString("yes"), BoxKind::String, 0.0f, true, 0},
        {BoxedValue::ofString("  007"), BoxKind::String, 7.0f, true, 7},
        {BoxedValue::ofString(""), BoxKind::String, 0.0f, false, 0},
        {BoxedValue::ofString("no"), BoxKind::String, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.stringValue());
        EXPECT_EQ(c.box.kind(), c.kind);
        // EXPECT_FLOAT_EQ allows a few units in the last place, while the other reads must match
        // exactly.
        EXPECT_FLOAT_EQ(c.box.floatValue(), c.asFloat);
        EXPECT_EQ(c.box.boolValue(), c.asBool);
        EXPECT_EQ(c.box.integerValue(), c.asInteger);
    }
}

// The number alone is not enough: the kind is part of what gets archived, so 50 as int, integer
// and float are three different values.
TEST(BoxedValue, EqualityNeedsTheSameKind) {
    EXPECT_EQ(BoxedValue::ofInt(50), BoxedValue::ofInt(50));
    EXPECT_NE(BoxedValue::ofInt(50), BoxedValue::ofFloat(50.0f));
    EXPECT_NE(BoxedValue::ofInt(50), BoxedValue::ofInteger(50));
    EXPECT_NE(BoxedValue::ofBool(true), BoxedValue::ofInt(1));
}

// Converting an out-of-range float to an integer is undefined behaviour in C++, so the read has to
// clamp before it converts. 1e30 lies far above the 64-bit maximum of about 9.2e18 and gives that
// maximum, 2^40 read as 32 bits gives 2147483647, and NaN has no nearest integer and gives 0.
TEST(BoxedValue, IntegerReadsOfHugeOrNanFloatsSaturateInsteadOfOverflowing) {
    EXPECT_EQ(BoxedValue::ofFloat(std::numeric_limits<float>::quiet_NaN()).integerValue(), 0);
    EXPECT_EQ(BoxedValue::ofFloat(1e30f).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(BoxedValue::ofFloat(-1e30f).intValue(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(BoxedValue::ofInteger(1LL << 40).intValue(),
              std::numeric_limits<std::int32_t>::max());
}

TEST(BoxedValue, AbsentReadsAsZero) {
    // The free functions take the optional itself, so callers can read a field without testing it
    // first.
    const OptionalBox absent;
    EXPECT_EQ(floatValue(absent), 0.0f);
    EXPECT_FALSE(boolValue(absent));
    EXPECT_EQ(integerValue(absent), 0);
    EXPECT_EQ(stringValue(absent), "");
}

TEST(BoxedValue, KindNamesRoundTrip) {
    for (BoxKind k :
         {BoxKind::Float, BoxKind::Int, BoxKind::Integer, BoxKind::Bool, BoxKind::String})
        EXPECT_EQ(boxKindFromName(boxKindName(k)), k);
    EXPECT_EQ(boxKindName(BoxKind::Integer), "integer");
    // The word real is the property list's tag for a float, not the name of a kind, so the lookup
    // must give nothing.
    EXPECT_FALSE(boxKindFromName("real").has_value());
}

TEST(SettingObject, FieldNamesAreUniqueAndFindTheirField) {
    std::set<std::string_view> names;
    for (SettingField f : allSettingFields()) {
        names.insert(settingFieldName(f));
        EXPECT_EQ(settingFieldFromName(settingFieldName(f)), f);
    }
    // Duplicate names collapse in the set, so two fields sharing a name would leave it smaller
    // than the field count.
    EXPECT_EQ(names.size(), kSettingFieldCount);
    // These spellings are keys in saved files, so correcting one would make existing archives lose
    // that setting.
    EXPECT_EQ(settingFieldName(SettingField::HdrAmount), "HdrAmount");
    EXPECT_EQ(settingFieldName(SettingField::denoiseAmmount), "denoiseAmmount");
    // Close to the real name saturateAmmount, but the lookup needs an exact match.
    EXPECT_FALSE(settingFieldFromName("saturationAmmount").has_value());
}

TEST(SettingObject, ArchiveOrderListsEveryFieldOnce) {
    std::set<SettingField> seen(settingFieldArchiveOrder().begin(),
                                settingFieldArchiveOrder().end());
    // A field left out of the order makes this set smaller than the field count.
    EXPECT_EQ(seen.size(), kSettingFieldCount);
    EXPECT_EQ(settingFieldArchiveOrder().front(), SettingField::dateString);
    EXPECT_EQ(settingFieldArchiveOrder().back(), SettingField::vignetteSizeAmmount);
}

TEST(SettingObject, DefaultCreationStoresTheDefaultsWithTheirKinds) {
    const SettingObject s;
    using F = SettingField;
    // The comparisons cover the kind as well as the number: saturateAmmount must be an int 50, and
    // a float 50 would fail.
    EXPECT_EQ(s.applyHDR(), BoxedValue::ofBool(true));
    EXPECT_EQ(s.applyColorCorrection(), BoxedValue::ofBool(false));
    EXPECT_EQ(s.applyContrastCorrection(), BoxedValue::ofBool(false));
    EXPECT_EQ(s.strPresetTitle(), BoxedValue::ofString(""));
    EXPECT_FALSE(s.dateString().has_value());
    EXPECT_EQ(s.HdrAmount(), BoxedValue::ofFloat(15.0f));
    EXPECT_EQ(s.highlightAmmount(), BoxedValue::ofFloat(100.0f));
    EXPECT_EQ(s.saturateAmmount(), BoxedValue::ofInt(50));
    EXPECT_EQ(s.colorFilterMode(), BoxedValue::ofInteger(0));
    // Everything else is the float 0.
    for (SettingField f : allSettingFields()) {
        // Skips the nine fields checked above. A new field with a default other than the float 0
        // needs its own check there and a place in this list.
        if (f == F::applyHDR || f == F::applyColorCorrection || f == F::applyContrastCorrection ||
            f == F::strPresetTitle || f == F::dateString || f == F::HdrAmount ||
            f == F::highlightAmmount || f == F::saturateAmmount || f == F::colorFilterMode)
            continue;
        SCOPED_TRACE(settingFieldName(f));
        EXPECT_EQ(s.field(f), BoxedValue::ofFloat(0.0f));
    }
}

TEST(SettingObject, BareCreationLeavesEveryFieldAbsentAndReadingGivesZero) {
    const SettingObject s = SettingObject::bare();
    for (SettingField f : allSettingFields())
        EXPECT_FALSE(s.field(f).has_value()) << settingFieldName(f);
    // A default record would give 50, 100 and true for these three, so the zeros show that no
    // default leaks into a bare one.
    EXPECT_EQ(floatValue(s.saturateAmmount()), 0.0f);
    EXPECT_EQ(floatValue(s.highlightAmmount()), 0.0f);
    EXPECT_FALSE(boolValue(s.applyHDR()));
}

TEST(SettingObject, SettersStoreWhatTheyAreGivenAndTouchOnlyTheirField) {
    SettingObject s;
    // A copy taken before the changes, used below to prove that the untouched fields kept their
    // values.
    const SettingObject before = s;
    // The setter does not check that the kind suits the field; text in a number field is stored as
    // it is.
    s.setSoftnessAmmount(BoxedValue::ofString("not a number"));
    EXPECT_EQ(s.softnessAmmount(), BoxedValue::ofString("not a number"));
    // Access by name and access by enum value must reach the same stored box.
    EXPECT_EQ(s.field(SettingField::softnessAmmount), s.softnessAmmount());
    s.setSaturateAmmount(BoxedValue::ofFloat(250.0f)); // no range check
    EXPECT_EQ(floatValue(s.saturateAmmount()), 250.0f);
    s.setHighlightAmmount(std::nullopt);
    EXPECT_FALSE(s.highlightAmmount().has_value());
    s.setVioletColorAmmountLuminance(BoxedValue::ofInteger(-3));
    EXPECT_EQ(integerValue(s.violetColorAmmountLuminance()), -3);

    for (SettingField f : allSettingFields()) {
        // Leaves out the four fields changed above; the others must equal the copy, kind included.
        if (f == SettingField::softnessAmmount || f == SettingField::saturateAmmount ||
            f == SettingField::highlightAmmount || f == SettingField::violetColorAmmountLuminance)
            continue;
        EXPECT_EQ(s.field(f), before.field(f)) << settingFieldName(f);
    }
    EXPECT_NE(s, before);
}

TEST(SettingObject, TextFieldsAreTheTitleAndTheDate) {
    int texts = 0;
    for (SettingField f : allSettingFields())
        texts += isTextSettingField(f) ? 1 : 0;
    // Together with the two checks below, the count of 2 rules out any further text field.
    EXPECT_EQ(texts, 2);
    EXPECT_TRUE(isTextSettingField(SettingField::dateString));
    EXPECT_TRUE(isTextSettingField(SettingField::strPresetTitle));
}

TEST(ActionObject, NewEntryHasNoRecordUntilOneIsSet) {
    ActionObject a;
    EXPECT_FALSE(a.settingObj().has_value());
    SettingObject s;
    s.setTintAmount(BoxedValue::ofFloat(4.0f));
    a.setSettingObj(s);
    // ASSERT ends the test here if the record is absent, since the next line dereferences the
    // optional.
    ASSERT_TRUE(a.settingObj().has_value());
    EXPECT_EQ(*a.settingObj(), s);
    // The entry holds its own copy: changing the original later does not reach it.
    s.setTintAmount(BoxedValue::ofFloat(9.0f));
    EXPECT_EQ(floatValue(a.settingObj()->tintAmount()), 4.0f);
}

} // namespace
} // namespace lumivo
