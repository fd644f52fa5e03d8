// The names of the notifications that the menus, the main window and the split
// view post to the editor, and the user-info key that carries the main window.
#pragma once

namespace lumivo::notifications {

inline constexpr const char* kOpenPhotoFromMenuTapped = "notificationOpenPhotoFromMenuTapped";
inline constexpr const char* kClosePhotoFromMenuTapped = "notificationClosePhotoFromMenuTapped";
inline constexpr const char* kSavePhotoFromMenuTapped = "notificationSavePhotoFromMenuTapped";
inline constexpr const char* kSetupHeader = "notificationSetupHeader";
inline constexpr const char* kWindowResized = "notificationWindowResized";
inline constexpr const char* kWindowEndResizing = "notificationWindowEndResizing";
inline constexpr const char* kSpliviewPositionMoved = "notificationSpliviewPositionMoved";

// User-info key of "notificationSetupHeader": the main window, stored as a QObject*
// (read it back with windowFromUserInfo in NotificationCenter.h).
inline constexpr const char* kWindowObjectKey = "WINDOW_OBJECT";

} // namespace lumivo::notifications
