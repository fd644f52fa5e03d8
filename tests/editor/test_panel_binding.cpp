// The panel binding keeps one PanelValues in line with the panel's controls.
#include "editor/FloatSlider.h"
#include "editor/PanelBinding.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A panel with every slider and value field of the panel table, the tab buttons and boxes.
struct PanelFixture : ::testing::Test {
    QWidget panel;
    QCheckBox* colour = new QCheckBox(&panel);
    QCheckBox* contrast = new QCheckBox(&panel);
    QLabel* strip = new QLabel(&panel);
    std::unique_ptr<PanelBinding> binding;

    PanelFixture() {
        for (const PanelSliderRow& row : panelSliderRows()) {
            (new FloatSlider(&panel))->setObjectName(qstr(row.sliderName));
            (new QLineEdit(&panel))->setObjectName(qstr(row.valueFieldName));
        }
        for (const ColorFilterTabRow& row : colorFilterTabRows()) {
            auto* button = new QPushButton(&panel);
            button->setCheckable(true);
            button->setObjectName(qstr(row.buttonName));
            (new QWidget(&panel))->setObjectName(qstr(row.boxName));
        }
        binding = std::make_unique<PanelBinding>(&panel, colour, contrast, strip);
        binding->applyRanges();
    }
};

TEST_F(PanelFixture, UserMovesUpdateTheValuesBeforeTheyArePassedOn) {
    QSignalSpy moved(binding.get(), &PanelBinding::sliderMoved);
    FloatSlider* shadows = binding->slider(PanelSlider::Shadows);
    ASSERT_NE(shadows, nullptr);
    float seen = -1;
    QObject::connect(binding.get(), &PanelBinding::sliderMoved,
                     [&](PanelSlider) { seen = binding->values()[PanelSlider::Shadows]; });
    shadows->setFloatValue(42.5F);
    EXPECT_NE(binding->values()[PanelSlider::Shadows], 42.5F) << "a code set is not a user move";
    emit shadows->floatValueChanged(42.5F);
    EXPECT_EQ(seen, 42.5F);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.front().front().value<PanelSlider>(), PanelSlider::Shadows);

    QSignalSpy clicked(binding.get(), &PanelBinding::switchClicked);
    contrast->click();
    EXPECT_TRUE(binding->values().contrastEnhance);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(PanelFixture, ValuesSetFromCodeReachTheControlsWithoutSignals) {
    QSignalSpy moved(binding.get(), &PanelBinding::sliderMoved);
    QSignalSpy clicked(binding.get(), &PanelBinding::switchClicked);
    PanelValues values = panelLoadValues();
    values[PanelSlider::Contrast] = 12.0F;
    values[PanelSlider::HDRAmount] = 1e6F; // beyond the range: limited as the slider limits it
    values.contrastEnhance = true;
    values.colorFilterMode = 2;
    binding->setValues(values);

    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(binding->slider(PanelSlider::Contrast)->floatValue(), 12.0F);
    EXPECT_EQ(binding->values()[PanelSlider::HDRAmount],
              binding->slider(PanelSlider::HDRAmount)->floatMaximum());
    EXPECT_TRUE(contrast->isChecked());
    EXPECT_EQ(binding->field(PanelSlider::Contrast)->text(),
              QString::fromStdString(formatSliderValue(PanelSlider::Contrast, 12.0F)));
    // The tab of mode 2 is shown, the others hidden.
    binding->showColorFilterTab(true);
    for (const ColorFilterTabRow& row : colorFilterTabRows()) {
        const bool on = row.tab == ColorFilterTab::Luminance;
        EXPECT_EQ(panel.findChild<QPushButton*>(qstr(row.buttonName))->isChecked(), on);
        EXPECT_EQ(panel.findChild<QWidget*>(qstr(row.boxName))->isHidden(), !on);
    }
    EXPECT_EQ(strip->property("imageName").toString(), qstr(colorFilterTabSelection(2).stripImage));
}

TEST_F(PanelFixture, FieldsAreKnownOnlyForTheirOwnSlider) {
    EXPECT_EQ(binding->sliderOfField(binding->field(PanelSlider::Exposure)), PanelSlider::Exposure);
    QLineEdit stranger;
    EXPECT_EQ(binding->sliderOfField(&stranger), std::nullopt);
    EXPECT_EQ(binding->sliderOfField(nullptr), std::nullopt);
}

} // namespace
} // namespace lumivo
