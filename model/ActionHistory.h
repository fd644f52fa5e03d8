// ActionHistory: the editor's linear history of panel states and the
// enabled state of its undo, redo and reset buttons.
//
// Every entry is an ActionObject holding a snapshot of the panel. The editor
// adds an entry after each change (add), and walks the list with undo, redo
// and reset, each of which answers the record to write back into the panel,
// or nothing when the step does nothing. Adding never discards entries: after
// an undo, a new change is appended behind the entries that were undone.
#pragma once

#include "model/ActionObject.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivo {

// Enabled states of the three history buttons.
struct HistoryButtons {
    bool undo = false;
    bool redo = false;
    bool reset = false;

    friend bool operator==(const HistoryButtons&, const HistoryButtons&) = default;
};

class ActionHistory {
public:
    // The entries, oldest first (arrayMonitoredActions).
    const std::vector<ActionObject>& entries() const { return entries_; }
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The entry the panel shows (indexMonitoredActionShow); 0 while empty.
    std::int64_t index() const { return index_; }
    HistoryButtons buttons() const { return buttons_; }

    // A new, empty history (a photo was loaded). Buttons are left alone; the
    // editor's empty look disables them with disableButtons().
    void clear();

    // Appends an entry at the end whatever the index, shows it, and sets the
    // buttons: redo off, undo and reset on when there is more than one entry.
    void add(ActionObject entry);
    void add(SettingObject snapshot) { add(ActionObject(std::move(snapshot))); }

    // Undo: the previous entry's record, or nothing when the list is empty or
    // the first entry is shown. Enables redo; disables undo at the first entry.
    std::optional<SettingObject> undo();
    // Redo: the next entry's record, or nothing at the end (the index is then
    // set to the last entry). Enables undo; disables redo at the last entry.
    std::optional<SettingObject> redo();
    // Reset: keeps only the first entry, shows it and disables all three
    // buttons; answers its record. Nothing happens with one entry or none.
    std::optional<SettingObject> reset();

    // The buttons as a finished run sets them: with entries, reset when there
    // is more than one, undo when the index is above 0, redo when an entry
    // follows the shown one; with none, all off.
    void updateButtonsAfterRun();
    // All three off (the editor's empty look, and runs that lock the panel).
    void disableButtons() { buttons_ = {}; }

private:
    std::optional<SettingObject> recordAt(std::int64_t i) const;

    std::vector<ActionObject> entries_;
    std::int64_t index_ = 0;
    HistoryButtons buttons_;
};

} // namespace lumivo
