// The installer's two dialogs as data: the main dialog, where the user picks
// the language, the folder, whether the desktop background follows and
// whether the screen saver starts when the computer is idle, and the progress
// dialog that follows.
#pragma once

#include <span>

#include "platform/dialogs/dialog.h"

inline constexpr int kMainDialogId = 133;
inline constexpr int kProgressDialogId = 130;

// Main dialog controls.
inline constexpr int MAIN_INSTALL_BUTTON = kCommandOk;
inline constexpr int MAIN_CANCEL_BUTTON = 1010;
inline constexpr int MAIN_MAKER_LABEL = 1012;
inline constexpr int MAIN_BROWSE_BUTTON = 1013;
inline constexpr int MAIN_FOLDER_FIELD = 1014;
inline constexpr int MAIN_FOLDER_LABEL = 1015;
inline constexpr int MAIN_VERSION_LABEL = 1016;
inline constexpr int MAIN_LANGUAGE_LABEL = 1017;
inline constexpr int MAIN_LANGUAGE_LIST = 1018;
inline constexpr int MAIN_PICTURE = 1019;
inline constexpr int MAIN_WALLPAPER_CHECK = 1020;
inline constexpr int MAIN_IDLE_CHECK = 1021;

// Progress dialog controls.
inline constexpr int PROGRESS_CANCEL_BUTTON = kCommandCancel;
inline constexpr int PROGRESS_BAR = 1025;
inline constexpr int PROGRESS_TEXT = 1026;

// Pictures built into the installer.
inline constexpr int kProductPictureId = 140;
inline constexpr int kInstallerIconId = 141;

// The bytes of a picture above (its PNG file, on Windows the icon resource
// the build made of it); empty for any other id.
std::span<const unsigned char> FindInstallerPicture(int resourceId);

const DialogTemplate& MainDialogTemplate();
const DialogTemplate& ProgressDialogTemplate();
