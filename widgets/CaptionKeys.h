// CaptionKeys: texts of interface files that come from the string table.
//
// A widget of an interface file names the keys of its texts in dynamic
// properties: "textKey" (the text of a label or button, the title of a group
// box), "toolTipKey" (its tool tip) and "windowTitleKey" (a window's title).
// applyCaptionKeys looks every such key up and sets the text, so that the
// interface files' own words are never shown.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lumivo {

inline constexpr const char* kTextKeyProperty = "textKey";
inline constexpr const char* kToolTipKeyProperty = "toolTipKey";
inline constexpr const char* kWindowTitleKeyProperty = "windowTitleKey";

using CaptionLookup = std::function<QString(const QString& key)>;

// Sets the texts of root and of every widget below it that names a key.
void applyCaptionKeys(QWidget* root, const CaptionLookup& lookup);

} // namespace lumivo
