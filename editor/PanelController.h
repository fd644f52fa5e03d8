// PanelController: the adjustment panel and the history of its changes.
//
// The panel's values have one home: the binding's PanelValues, with the
// enhancement strength beside them (a record may carry a strength the slider
// cannot show). The controls only show those values. Every change the user
// makes is recorded in the history and asks for a run with runRequested();
// undo, redo and going back to the first entry write a recorded entry back.
#pragma once

#include "model/ActionHistory.h"
#include "model/PanelTable.h"
#include "model/PanelValues.h"
#include "model/SettingObject.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QLineEdit;

namespace Ui {
class MainScreenViewController;
}

namespace lumivo {

class OnlyDecimalNumberValidator;
class PanelBinding;

class PanelController : public QObject {
    Q_OBJECT
public:
    // `photoLoaded` says whether there is a photo the panel's changes apply to.
    PanelController(Ui::MainScreenViewController& ui, std::function<bool()> photoLoaded,
                    QObject* parent);

    const PanelValues& values() const;
    // The enhancement strength the runs use.
    float strength() const { return strength_; }
    // The strength as a run's level (truncated toward zero).
    int strengthLevel() const { return int(strength_); }
    const ActionHistory& history() const { return history_; }
    PanelBinding& binding() { return *binding_; }

    // The values as a settings record with this title, dated now. The record
    // is made once per change of the values (a change's history entry and its
    // run share it); each snapshot only titles and dates a copy.
    SettingObject snapshot(const std::string& title) const;
    // Writes a record into the panel and asks for a run.
    void apply(const SettingObject& record);
    // Adds the current values to the history.
    void recordChange();
    void undo();
    void redo();
    // Back to the history's first entry.
    void revertAll();

    // Gives the value fields their number formatter and the sliders their
    // ranges, and chooses the saturation tab.
    void setUp();
    // A newly loaded photo: an empty history, the load values and strength.
    void startForNewPhoto();
    // The history's buttons after a run has ended.
    void showHistoryAfterRun();
    // Turns every control of the panel on or off.
    void setControlsEnabled(bool enabled);
    void scrollToTop();

    // The user's actions.
    void sliderMoved(PanelSlider slider);
    void colorEnhanceClicked();
    void contrastEnhanceClicked();
    void colorFilterTabClicked(int mode);
    void resetSection(int tag);
    // A value field's edit was finished (Return or leaving the field).
    void fieldEdited(QLineEdit* field);
    // Up (+1) or Down (−1) in a value field: one step of its slider, taken as a typed value.
    void stepField(QLineEdit* field, int direction);

signals:
    // The values changed: a run with strengthLevel() is wanted.
    void runRequested();

private:
    void strengthMoved();
    void selectColorFilterTab(std::int64_t mode, bool stripImage);
    void showHistoryButtons();
    void applyRecordOf(const std::optional<SettingObject>& record);

    Ui::MainScreenViewController& ui_;
    std::function<bool()> photoLoaded_;
    PanelBinding* binding_;
    ActionHistory history_;
    // The reference record of the section resets.
    SettingObject defaultHdrSetting_ = makeDefaultHdrSetting();
    float strength_ = panelSliderRow(PanelSlider::HDRAmount).loadValue;
    // The settings record and the values it was made from.
    mutable std::optional<std::pair<PanelValues, SettingObject>> record_;
    OnlyDecimalNumberValidator* numberFormatter_ = nullptr;
};

} // namespace lumivo
