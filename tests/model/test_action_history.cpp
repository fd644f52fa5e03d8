/*
 * Walks an undo history through adding, undoing, redoing, resetting and clearing, and checks the
 * entry count, the index of the shown entry and the three button states after the steps. A step
 * that moves returns the snapshot to show, and one that cannot move returns an empty optional and
 * leaves the history as it was. Adding appends at the end and moves the index there, even after an
 * undo. Button states follow from the list and the index, but can be switched off for a while and
 * worked out again after a run.
 */
#include "model/ActionHistory.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

// A snapshot told apart by its contrast amount.
SettingObject state(float contrast) {
    SettingObject s;
    s.setContrastAmmount(BoxedValue::ofFloat(contrast));
    return s;
}

// An empty optional records a failure and gives -1, an amount no test here stores, so the
// comparison in the caller fails too instead of reading a missing value.
float contrastOf(const std::optional<SettingObject>& s) {
    EXPECT_TRUE(s.has_value());
    return s ? floatValue(s->contrastAmmount()) : -1.0f;
}

// A history as after a photo load: the default state as its one entry.
ActionHistory loaded() {
    // The first entry is the baseline that reset() returns to. Adding it leaves the buttons off,
    // as there is nothing before or after it.
    ActionHistory h;
    h.disableButtons();
    h.clear();
    h.add(state(0));
    return h;
}

TEST(ActionHistory, EmptyHistoryIgnoresEveryStep) {
    ActionHistory h;
    EXPECT_FALSE(h.undo());
    EXPECT_FALSE(h.redo());
    EXPECT_FALSE(h.reset());
    h.updateButtonsAfterRun();
    EXPECT_EQ(h.buttons(), HistoryButtons{});
    // The index is 0 for an empty list as well as for a single entry, so only the count or empty()
    // tells the two apart.
    EXPECT_EQ(h.index(), 0);
}

TEST(ActionHistory, AfterALoadNothingCanBeWalkedAndAllButtonsStayOff) {
    ActionHistory h = loaded();
    EXPECT_EQ(h.count(), 1u);
    EXPECT_FALSE(h.undo());
    EXPECT_FALSE(h.redo());
    EXPECT_FALSE(h.reset());
    EXPECT_EQ(h.count(), 1u);
    EXPECT_EQ(h.index(), 0);
    EXPECT_EQ(h.buttons(), HistoryButtons{});
    h.updateButtonsAfterRun();
    EXPECT_EQ(h.buttons(), HistoryButtons{});
}

TEST(ActionHistory, AddingShowsTheNewEntryAndEnablesUndoAndReset) {
    ActionHistory h = loaded();
    h.add(state(1));
    EXPECT_EQ(h.index(), 1);
    EXPECT_EQ(h.buttons(), (HistoryButtons{.undo = true, .redo = false, .reset = true}));
}

// Three entries with contrasts 0, 1 and 2 take the index from 2 to 1 to 0 and back. Reset stays
// enabled at index 0, because later entries still exist.
TEST(ActionHistory, TwoChangesThenUndoShowsTheFirstChange) {
    ActionHistory h = loaded();
    h.add(state(1));
    h.add(state(2));
    EXPECT_EQ(contrastOf(h.undo()), 1.0f);
    EXPECT_EQ(h.count(), 3u);
    EXPECT_EQ(h.index(), 1);
    EXPECT_EQ(h.buttons(), (HistoryButtons{.undo = true, .redo = true, .reset = true}));

    EXPECT_EQ(contrastOf(h.undo()), 0.0f);
    EXPECT_EQ(h.index(), 0);
    EXPECT_EQ(h.buttons(), (HistoryButtons{.undo = false, .redo = true, .reset = true}));
    // Undo at the start clamps and changes nothing else.
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(h.index(), 0);

    EXPECT_EQ(contrastOf(h.redo()), 1.0f);
    EXPECT_EQ(contrastOf(h.redo()), 2.0f);
    EXPECT_EQ(h.buttons(), (HistoryButtons{.undo = true, .redo = false, .reset = true}));
    EXPECT_FALSE(h.redo());
    EXPECT_EQ(h.index(), 2);
}

TEST(ActionHistory, ANewChangeAfterUndoIsAppendedBehindTheUndoneEntries) {
    ActionHistory h = loaded();
    h.add(state(1));
    h.add(state(2));
    h.undo();
    h.undo();
    // Both undos bring the index to 0, yet the new entry goes to position 3 and nothing is cut
    // off. The next undo therefore shows contrast 2, not the 0 that was on show before the change.
    h.add(state(3));
    ASSERT_EQ(h.count(), 4u);
    EXPECT_EQ(h.index(), 3);
    const float expected[] = {0, 1, 2, 3};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(contrastOf(h.entries()[i].settingObj()), expected[i]);
    // Undo from the new entry shows the change that had been undone.
    EXPECT_EQ(contrastOf(h.undo()), 2.0f);
}

TEST(ActionHistory, ResetKeepsOnlyTheFirstEntryAndDisablesAllButtons) {
    ActionHistory h = loaded();
    h.add(state(1));
    h.add(state(2));
    h.add(state(3));
    h.undo();
    // Reset returns the first entry from wherever the index stands, here 2, and drops the other
    // three, so it cannot be undone.
    EXPECT_EQ(contrastOf(h.reset()), 0.0f);
    EXPECT_EQ(h.count(), 1u);
    EXPECT_EQ(h.index(), 0);
    EXPECT_EQ(h.buttons(), HistoryButtons{});
}

TEST(ActionHistory, ButtonsAfterARunFollowTheListAndIndex) {
    struct Case {
        int entries;
        int undos;
        HistoryButtons expected;
    };
    // Undo needs an index above 0, redo an entry after the index, and reset more than one entry.
    // With three entries and one undo the index is 1, so all three are on; with two entries and
    // one undo it is 0, so undo is off.
    const Case cases[] = {
        {1, 0, {false, false, false}},
        {2, 0, {true, false, true}},
        {2, 1, {false, true, true}},
        {3, 1, {true, true, true}},
    };
    for (const Case& c : cases) {
        ActionHistory h;
        for (int i = 0; i < c.entries; ++i)
            h.add(state(static_cast<float>(i)));
        for (int i = 0; i < c.undos; ++i)
            h.undo();
        // Switching the buttons off first means the expected states can only come from
        // updateButtonsAfterRun(), not from the adds and undos above.
        h.disableButtons(); // e.g. locked during an export run
        h.updateButtonsAfterRun();
        EXPECT_EQ(h.buttons(), c.expected) << c.entries << " entries, " << c.undos << " undos";
    }
}

TEST(ActionHistory, ClearStartsAnEmptyList) {
    ActionHistory h = loaded();
    h.add(state(1));
    // Unlike reset(), clear() drops the first entry too, so a baseline has to be added again.
    h.clear();
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.index(), 0);
    EXPECT_FALSE(h.undo());
}

TEST(ActionHistory, AnEntryWithoutARecordAppliesAsAnAllZeroRecord) {
    ActionHistory h = loaded();
    h.add(ActionObject());
    h.add(state(5));
    // The entry without a record is at index 1, behind the loaded state. Undo still returns a
    // filled optional, which keeps this case distinct from having nothing to undo.
    const std::optional<SettingObject> shown = h.undo();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, SettingObject::bare());
}

} // namespace
} // namespace lumivo
