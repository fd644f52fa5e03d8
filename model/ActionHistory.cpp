#include "model/ActionHistory.h"

namespace lumivo {

void ActionHistory::clear() {
    entries_.clear();
    index_ = 0;
}

void ActionHistory::add(ActionObject entry) {
    entries_.push_back(std::move(entry));
    index_ = static_cast<std::int64_t>(entries_.size()) - 1;
    buttons_ = {};
    if (entries_.size() > 1) {
        buttons_.undo = true;
        buttons_.reset = true;
    }
}

std::optional<SettingObject> ActionHistory::recordAt(std::int64_t i) const {
    // An entry without a record applies as a record whose fields are all
    // absent, i.e. all zero.
    const std::optional<SettingObject>& record = entries_[static_cast<std::size_t>(i)].settingObj();
    return record ? *record : SettingObject::bare();
}

std::optional<SettingObject> ActionHistory::undo() {
    if (entries_.empty())
        return std::nullopt;
    if (index_ <= 0) {
        index_ = 0;
        return std::nullopt;
    }
    --index_;
    buttons_.redo = true;
    if (index_ == 0)
        buttons_.undo = false;
    return recordAt(index_);
}

std::optional<SettingObject> ActionHistory::redo() {
    if (entries_.empty())
        return std::nullopt;
    const auto last = static_cast<std::int64_t>(entries_.size()) - 1;
    if (index_ + 1 > last) {
        index_ = last;
        return std::nullopt;
    }
    ++index_;
    buttons_.undo = true;
    if (index_ == last)
        buttons_.redo = false;
    return recordAt(index_);
}

std::optional<SettingObject> ActionHistory::reset() {
    if (entries_.size() <= 1)
        return std::nullopt;
    entries_.resize(1);
    index_ = 0;
    buttons_ = {};
    return recordAt(0);
}

void ActionHistory::updateButtonsAfterRun() {
    buttons_ = {};
    if (entries_.empty())
        return;
    const auto n = static_cast<std::int64_t>(entries_.size());
    buttons_.reset = n != 1;
    buttons_.undo = index_ > 0;
    buttons_.redo = index_ + 1 <= n - 1;
}

} // namespace lumivo
