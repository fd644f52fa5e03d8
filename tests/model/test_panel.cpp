/*
 * Checks the tables that describe the adjustment panel, the values built on them and the date text
 * stored with a snapshot. The table rows tie each slider to its record field, range, section and
 * tab, and most value tests loop over those rows. Panel values are turned into a settings record
 * and back again, with sliders kept in range on the way in while the tab mode and the editor's
 * strength pass through unchanged. Section resets depend on shared panel state: the tab mode
 * decides which colour sliders take part.
 */
#include "model/PanelTable.h"
#include "model/PanelValues.h"
#include "model/SnapshotDate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace lumivo {
namespace {

// Both ends belong to the range, so a slider may rest exactly on its minimum or maximum.
bool contains(const PanelSliderRow& row, float v) {
    return row.minimum <= v && v <= row.maximum;
}

TEST(PanelTable, EverySliderHoldsItsOwnRecordFieldAndEveryAmountHasASlider) {
    // Sets drop duplicates, so each size equals the slider count only if no two rows share a
    // field, a slider name or a value field name.
    std::set<SettingField> fields;
    std::set<std::string_view> names, valueFields;
    for (const PanelSliderRow& row : panelSliderRows()) {
        fields.insert(row.field);
        names.insert(row.sliderName);
        valueFields.insert(row.valueFieldName);
        EXPECT_EQ(panelSliderNamed(row.sliderName), row.slider);
        EXPECT_EQ(panelSliderForValueField(row.valueFieldName), row.slider);
        EXPECT_FALSE(isTextSettingField(row.field));
    }
    EXPECT_EQ(fields.size(), kPanelSliderCount);
    EXPECT_EQ(names.size(), kPanelSliderCount);
    EXPECT_EQ(valueFields.size(), kPanelSliderCount);
    // The six record fields without a slider: the switches, the texts, the tab.
    EXPECT_EQ(fields.size() + 6, kSettingFieldCount);
    // Four of the six fields without a slider are checked by name. The two texts are covered by
    // the isTextSettingField check in the loop.
    for (SettingField f : {SettingField::applyHDR, SettingField::applyColorCorrection,
                           SettingField::applyContrastCorrection, SettingField::colorFilterMode})
        EXPECT_EQ(fields.count(f), 0u);
    EXPECT_FALSE(panelSliderForValueField("txtSomethingElse").has_value());
}

TEST(PanelTable, RangesReachEveryValueThePanelSets) {
    for (const PanelSliderRow& row : panelSliderRows()) {
        SCOPED_TRACE(row.sliderName);
        EXPECT_LT(row.minimum, row.maximum);
        EXPECT_TRUE(contains(row, row.loadValue));
        EXPECT_TRUE(contains(row, row.resetValue));
        // Zero matters because a field missing from a record is applied as 0. The HDR amount
        // starts at 10, so it is the one slider where that zero has to be raised.
        if (row.slider != PanelSlider::HDRAmount) {
            EXPECT_TRUE(contains(row, 0.0f));
        }
    }
    const PanelSliderRow& hdr = panelSliderRow(PanelSlider::HDRAmount);
    EXPECT_EQ(hdr.minimum, 10.0f);
    EXPECT_EQ(hdr.maximum, 100.0f);
    EXPECT_EQ(panelSliderRow(PanelSlider::Highlights).maximum, 100.0f);
    EXPECT_EQ(panelSliderRow(PanelSlider::Saturation).minimum, 0.0f);
    EXPECT_EQ(panelSliderRow(PanelSlider::Saturation).maximum, 100.0f);
    EXPECT_TRUE(contains(panelSliderRow(PanelSlider::VignetteSize), 20.0f));
}

TEST(PanelTable, ColourFilterSectionHasSixSlidersPerTabInColourOrder) {
    int perTab[3] = {0, 0, 0};
    for (const PanelSliderRow& row : panelSliderRows()) {
        // A row has a tab exactly when it belongs to the colour filter section. The tab's enum
        // value is used as an index, so the three tabs have to stay numbered 0 to 2.
        EXPECT_EQ(row.tab.has_value(), row.section == PanelSection::ColorFilter) << row.sliderName;
        if (row.tab)
            ++perTab[static_cast<int>(*row.tab)];
    }
    EXPECT_EQ(perTab[0], 6);
    EXPECT_EQ(perTab[1], 6);
    EXPECT_EQ(perTab[2], 6);
    EXPECT_EQ(panelSliderRow(PanelSlider::RedColorSaturation).field,
              SettingField::redColorAmmountSaturation);
    EXPECT_EQ(panelSliderRow(PanelSlider::VioletColorLuminance).field,
              SettingField::violetColorAmmountLuminance);
}

// Only 0 and 1 select the first two tabs. Other modes, such as 7 or -1, show luminance just as 2
// does, so a stored mode outside the range still gives a usable selection.
TEST(PanelTable, TabSelectionForEveryMode) {
    struct Case {
        std::int64_t mode;
        ColorFilterTab tab;
        std::string_view button, box, image;
    };
    const Case cases[] = {
        {0, ColorFilterTab::Hue, "btnColorFilterHue", "boxColorFilterHue", "first_tab_sel"},
        {1, ColorFilterTab::Saturation, "btnColorFilterSaturation", "boxColorFilterSaturation",
         "second_tab_sel"},
        {2, ColorFilterTab::Luminance, "btnColorFilterLuminance", "boxColorFilterLuminance",
         "third_tab_sel"},
        {7, ColorFilterTab::Luminance, "btnColorFilterLuminance", "boxColorFilterLuminance",
         "third_tab_sel"},
        {-1, ColorFilterTab::Luminance, "btnColorFilterLuminance", "boxColorFilterLuminance",
         "third_tab_sel"},
    };
    for (const Case& c : cases) {
        const ColorFilterTabRow& sel = colorFilterTabSelection(c.mode);
        EXPECT_EQ(sel.tab, c.tab) << c.mode;
        EXPECT_EQ(sel.buttonName, c.button);
        EXPECT_EQ(sel.boxName, c.box);
        EXPECT_EQ(sel.stripImage, c.image);
    }
}

TEST(PanelTable, SectionsAndCheckBoxes) {
    // Section rows are picked by position, so reordering the table breaks these checks even if its
    // contents stay the same.
    EXPECT_EQ(panelSectionRows()[1].viewName, "vwSmartToneSettingOptions");
    EXPECT_EQ(panelSectionRows()[0].titleKey, "SMART_ENHANCEMENT");
    EXPECT_EQ(panelSectionRows()[4].titleKey, "");
    EXPECT_EQ(panelCheckBoxRow(PanelCheckBox::ColorEnhance).name, "checkColorEnhance");
    EXPECT_EQ(panelCheckBoxRow(PanelCheckBox::ContrastEnhance).labelKey, "CONTRAST_ENHANCEMENT");
}

TEST(PanelValues, LoadValuesAndTheirTexts) {
    const PanelValues panel = panelLoadValues();
    EXPECT_TRUE(panel.colorEnhance);
    EXPECT_FALSE(panel.contrastEnhance);
    EXPECT_EQ(panel.colorFilterMode, 1);
    EXPECT_EQ(colorFilterTabSelection(panel.colorFilterMode).stripImage, "second_tab_sel");
    for (const PanelSliderRow& row : panelSliderRows()) {
        const std::string text = formatSliderValue(row.slider, panel[row.slider]);
        // Two decimals are the rule. Temp and Tint show none and Denoise shows three, so the same
        // zero appears as "0.00", "0" or "0.000".
        std::string expected = "0.00";
        switch (row.slider) {
        case PanelSlider::HDRAmount:
            expected = "15.00";
            break;
        case PanelSlider::Saturation:
            expected = "50.00";
            break;
        case PanelSlider::Highlights:
            expected = "100.00";
            break;
        case PanelSlider::VignetteSize:
            expected = "20.00";
            break;
        case PanelSlider::Temp:
        case PanelSlider::Tint:
            expected = "0";
            break;
        case PanelSlider::Denoise:
            expected = "0.000";
            break;
        default:
            break;
        }
        EXPECT_EQ(text, expected) << row.sliderName;
    }
}

TEST(PanelValues, ReferenceRecordHasColourEnhancementOn) {
    const SettingObject r = makeDefaultHdrSetting();
    EXPECT_EQ(r.applyHDR(), BoxedValue::ofBool(true));
    EXPECT_EQ(r.applyColorCorrection(), BoxedValue::ofBool(true));
    EXPECT_EQ(r.applyContrastCorrection(), BoxedValue::ofBool(false));
    EXPECT_EQ(r.HdrAmount(), BoxedValue::ofFloat(15.0f));
}

TEST(PanelValues, SnapshotStoresEverySliderAsAFloatAndTheModeAsAnInteger) {
    PanelValues panel = panelLoadValues();
    panel[PanelSlider::Saturation] = 63.5f;
    panel[PanelSlider::CyanColorLuminance] = -12.0f;
    panel.contrastEnhance = true;
    // Mode 7 matches no tab of its own; it is used to show that the snapshot stores the number as
    // given and does not turn it into 2.
    panel.colorFilterMode = 7;
    const SettingObject s =
        createPresetObjectFromSettingWithTitle(panel, "Action Monitor", "Feb-03-2024 09:07:5 PM");
    EXPECT_EQ(s.strPresetTitle(), BoxedValue::ofString("Action Monitor"));
    EXPECT_EQ(s.dateString(), BoxedValue::ofString("Feb-03-2024 09:07:5 PM"));
    EXPECT_EQ(s.saturateAmmount(), BoxedValue::ofFloat(63.5f));
    EXPECT_EQ(s.cyanColorAmmountLuminance(), BoxedValue::ofFloat(-12.0f));
    EXPECT_EQ(s.HdrAmount(), BoxedValue::ofFloat(15.0f));
    EXPECT_EQ(s.vignetteSizeAmmount(), BoxedValue::ofFloat(20.0f));
    EXPECT_EQ(s.applyColorCorrection(), BoxedValue::ofBool(true));
    EXPECT_EQ(s.applyContrastCorrection(), BoxedValue::ofBool(true));
    EXPECT_EQ(s.colorFilterMode(), BoxedValue::ofInteger(7));
    // A snapshot leaves no field empty, so applying it later does not fall back on the zeros used
    // for absent fields.
    for (SettingField f : allSettingFields())
        EXPECT_TRUE(s.field(f).has_value()) << settingFieldName(f);
}

// The switch is not stored in the panel but derived from the amount, strictly above 10. As 10 is
// the slider's minimum, its lowest position means off.
TEST(PanelValues, SnapshotSwitchesHdrOnOnlyAboveTen) {
    const struct {
        float amount;
        bool on;
    } cases[] = {{10.0f, false}, {10.5f, true}, {15.0f, true}, {100.0f, true}};
    for (const auto& c : cases) {
        PanelValues panel = panelLoadValues();
        panel[PanelSlider::HDRAmount] = c.amount;
        EXPECT_EQ(createPresetObjectFromSettingWithTitle(panel, "", "").applyHDR(),
                  BoxedValue::ofBool(c.on))
            << c.amount;
    }
}

TEST(PanelValues, SnapshotWithoutADateIsDatedNow) {
    const SettingObject s = createPresetObjectFromSettingWithTitle(panelLoadValues(), "");
    ASSERT_TRUE(s.dateString().has_value());
    // The current time cannot be predicted, so only the length is checked. The sample is the short
    // form with a one-digit second, 22 characters; a two-digit second makes the text one longer.
    EXPECT_GE(s.dateString()->stringValue().size(), std::string("Jan-01-2024 01:00:0 AM").size());
}

// The values chosen lie inside their slider ranges, since clamping would otherwise break the round
// trip.
TEST(PanelValues, ApplyThenSnapshotGivesBackThePanel) {
    PanelValues panel = panelLoadValues();
    panel[PanelSlider::HDRAmount] = 42.0f;
    panel[PanelSlider::Temp] = -30.0f;
    panel[PanelSlider::GreenColorHue] = 17.25f;
    panel.colorEnhance = false;
    panel.colorFilterMode = 0;
    const AppliedPreset applied =
        changeSettingAccordingToPreset(createPresetObjectFromSettingWithTitle(panel, "t", "d"));
    EXPECT_EQ(applied.values, panel);
    EXPECT_EQ(applied.strengthValue, 42.0f);
}

// The mode shown and the mode stored are separate: 7 selects the luminance tab but stays 7 in the
// panel and in the next snapshot. Normalising it on apply would change the record.
TEST(PanelValues, ApplyingModeSevenShowsLuminanceAndKeepsSeven) {
    SettingObject record;
    record.setColorFilterMode(BoxedValue::ofInteger(7));
    const AppliedPreset applied = changeSettingAccordingToPreset(record);
    EXPECT_EQ(applied.values.colorFilterMode, 7);
    EXPECT_EQ(colorFilterTabForMode(applied.values.colorFilterMode), ColorFilterTab::Luminance);
    EXPECT_EQ(createPresetObjectFromSettingWithTitle(applied.values, "", "").colorFilterMode(),
              BoxedValue::ofInteger(7));
}

TEST(PanelValues, ApplyReadsAbsentFieldsAsZeroAndKeepsSlidersInRange) {
    SettingObject record = SettingObject::bare();
    // The amounts arrive as an integer and as a text, and both are converted to float before
    // clamping: 250 becomes 100, while "-12.5" is already in range.
    record.setSaturateAmmount(BoxedValue::ofInt(250));
    record.setTempAmount(BoxedValue::ofString("-12.5"));
    const AppliedPreset applied = changeSettingAccordingToPreset(record);
    EXPECT_EQ(applied.values[PanelSlider::Saturation], 100.0f);
    EXPECT_EQ(applied.values[PanelSlider::Temp], -12.5f);
    EXPECT_EQ(applied.values[PanelSlider::Highlights], 0.0f);
    EXPECT_EQ(applied.values[PanelSlider::VignetteSize], 0.0f);
    // The enhancement slider cannot go below 10, but the editor's amount is the record's.
    EXPECT_EQ(applied.values[PanelSlider::HDRAmount], 10.0f);
    // The absent amount gives 0 here but 10 on the slider, so the two must not be taken from each
    // other.
    EXPECT_EQ(applied.strengthValue, 0.0f);
    EXPECT_FALSE(applied.values.colorEnhance);
    EXPECT_EQ(applied.values.colorFilterMode, 0);
}

TEST(PanelValues, SectionResetsChangeOnlyTheirSectionAndSkipWhenAlreadyReset) {
    const SettingObject reference = makeDefaultHdrSetting();
    // Every slider moved away from its reset value, both check boxes flipped.
    PanelValues moved = panelLoadValues();
    // Each slider goes to an end of its range that differs from its reset value: the maximum, or
    // the minimum where the reset value is the maximum already. The HDR amount, for example,
    // resets to 10 and is moved to 100.
    for (const PanelSliderRow& row : panelSliderRows())
        moved[row.slider] = row.resetValue == row.maximum ? row.minimum : row.maximum;
    moved.colorEnhance = false;
    moved.contrastEnhance = true;

    for (int tag = 0; tag <= 6; ++tag) {
        SCOPED_TRACE(tag);
        const auto section = static_cast<PanelSection>(tag);
        PanelValues panel = moved;
        // 55 is an arbitrary marker. It has to survive each reset except that of section 0, which
        // sets it to 10.
        float sigma = 55.0f;
        ASSERT_TRUE(resetPanelSection(panel, sigma, reference, tag));
        for (const PanelSliderRow& row : panelSliderRows()) {
            bool inReset = row.section == section;
            // The colour filter section is narrowed to the tab on show. The mode is still 1 from
            // the load values, so six of its eighteen sliders reset and the other twelve keep
            // their moved values.
            if (row.tab)
                inReset = inReset && *row.tab == ColorFilterTab::Saturation; // mode 1 shown
            EXPECT_EQ(panel[row.slider], inReset ? row.resetValue : moved[row.slider])
                << row.sliderName;
        }
        EXPECT_EQ(panel.colorEnhance, tag == 0 ? true : moved.colorEnhance);
        EXPECT_EQ(panel.contrastEnhance, tag == 0 ? false : moved.contrastEnhance);
        EXPECT_EQ(sigma, tag == 0 ? 10.0f : 55.0f);

        // A second reset finds the section at its reset values and does nothing.
        const PanelValues after = panel;
        // The return value tells whether something changed, so a caller can tell a real reset from
        // one that had nothing to do.
        EXPECT_FALSE(resetPanelSection(panel, sigma, reference, tag));
        EXPECT_EQ(panel, after);
    }
}

TEST(PanelValues, SectionResetCases) {
    const SettingObject reference = makeDefaultHdrSetting();
    float sigma = 15.0f;

    // Tone already at 100/0/0 after a load: nothing happens.
    PanelValues panel = panelLoadValues();
    // A loaded panel already has the tone sliders at their reset values, so the reset reports
    // false.
    EXPECT_FALSE(resetPanelSection(panel, sigma, reference, 1));

    // Smart enhancement after a load: the amount goes from 15 to 10.
    EXPECT_TRUE(resetPanelSection(panel, sigma, reference, 0));
    EXPECT_EQ(panel[PanelSlider::HDRAmount], 10.0f);
    EXPECT_EQ(sigma, 10.0f);
    // A check box alone away from the reference makes section 0 reset too.
    panel.contrastEnhance = true;
    // The amount is already 10 from the reset above, so only the check box can make this call
    // return true.
    EXPECT_TRUE(resetPanelSection(panel, sigma, reference, 0));
    EXPECT_FALSE(panel.contrastEnhance);

    // Colour filter with the luminance tab shown: only luminance is zeroed.
    panel.colorFilterMode = 2;
    panel[PanelSlider::RedColorHue] = 5.0f;
    panel[PanelSlider::RedColorSaturation] = 6.0f;
    panel[PanelSlider::RedColorLuminance] = 7.0f;
    // Hue 5 and saturation 6 survive because mode 2 limits both the comparison and the reset to
    // the luminance sliders.
    EXPECT_TRUE(resetPanelSection(panel, sigma, reference, 4));
    EXPECT_EQ(panel[PanelSlider::RedColorLuminance], 0.0f);
    EXPECT_EQ(panel[PanelSlider::RedColorHue], 5.0f);
    EXPECT_EQ(panel[PanelSlider::RedColorSaturation], 6.0f);
    // Hue tab shown: only hue values count for "already reset".
    panel.colorFilterMode = 0;
    EXPECT_TRUE(resetPanelSection(panel, sigma, reference, 4));
    EXPECT_EQ(panel[PanelSlider::RedColorSaturation], 6.0f);
    // Saturation is still 6, yet the answer is false: with mode 0 only the hue sliders are
    // compared, and the call before has set them back.
    EXPECT_FALSE(resetPanelSection(panel, sigma, reference, 4));

    // Tags of no section do nothing.
    const PanelValues before = panel;
    // The valid tags are 0 to 6, so 7 and -1 are the nearest values outside on either side.
    EXPECT_FALSE(resetPanelSection(panel, sigma, reference, 7));
    EXPECT_FALSE(resetPanelSection(panel, sigma, reference, -1));
    EXPECT_EQ(panel, before);
}

TEST(PanelValues, ChoosingTheSelectedTabDoesNothing) {
    PanelValues panel = panelLoadValues();
    // A load selects mode 1, so choosing 1 again reports no change and choosing 2 does.
    EXPECT_FALSE(chooseColorFilterTab(panel, 1));
    EXPECT_TRUE(chooseColorFilterTab(panel, 2));
    EXPECT_EQ(panel.colorFilterMode, 2);
    const PanelValues reset = panelLoadValues();
    for (const PanelSliderRow& row : panelSliderRows())
        EXPECT_EQ(panel[row.slider], reset[row.slider]); // a tab change moves no value
}

TEST(PanelValues, TypedValuesAreClampedAndRewritten) {
    const struct {
        PanelSlider slider;
        float typed;
        float value;
        const char* text;
    } cases[] = {
        {PanelSlider::Saturation, 250.0f, 100.0f, "100.00"},
        {PanelSlider::Saturation, -5.0f, 0.0f, "0.00"},
        {PanelSlider::Temp, -3.4f, -3.4f, "-3"},
        {PanelSlider::Tint, 12.6f, 12.6f, "13"},
        {PanelSlider::Denoise, 1.2345f, 1.2345f, "1.23"},
        {PanelSlider::Brightness, 3.14159f, 3.14159f, "3.14"},
        {PanelSlider::HDRAmount, 2.0f, 10.0f, "10.00"},
        {PanelSlider::Highlights, std::numeric_limits<float>::quiet_NaN(), 0.0f, "0.00"},
        {PanelSlider::Hue, std::numeric_limits<float>::infinity(),
         panelSliderRow(PanelSlider::Hue).maximum, "360.00"},
    };
    for (const auto& c : cases) {
        const TypedValue typed = acceptTypedValue(c.slider, c.typed);
        EXPECT_EQ(typed.sliderValue, c.value) << panelSliderRow(c.slider).sliderName;
        EXPECT_EQ(typed.text, c.text) << panelSliderRow(c.slider).sliderName;
    }
}

TEST(SnapshotDate, PatternWithSecondsWithoutLeadingZero) {
    const struct {
        int year, month, day, hour, minute, second;
        const char* text;
    } cases[] = {
        {2024, 2, 3, 21, 7, 5, "Feb-03-2024 09:07:5 PM"},
        {2024, 12, 31, 0, 0, 59, "Dec-31-2024 12:00:59 AM"},
        {2023, 7, 14, 12, 30, 0, "Jul-14-2023 12:30:0 PM"},
        {999, 1, 9, 11, 59, 10, "Jan-09-0999 11:59:10 AM"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so February 2024 is stored as 124 and
        // 1, and the year 999 as -901.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(formatSnapshotDate(t, "C"), c.text);
        // A locale that is not installed falls back to English.
        EXPECT_EQ(formatSnapshotDate(t, "xx_NOWHERE.UTF-8"), c.text);
    }
}

} // namespace
} // namespace lumivo
