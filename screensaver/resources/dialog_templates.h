// The screen saver's dialogs as data: the configuration dialog and the About
// dialog it opens. Their handlers replace most texts when the dialogs open.
#pragma once

#include <span>

#include "platform/dialogs/dialog.h"
#include "common/maker.h"

inline constexpr int kConfigDialogId = 2003;
inline constexpr int kAboutDialogId = 102;
inline constexpr int kProgramIconId = 101;

// The latitude label is translated like every other text, so it needs an id
// to be addressed by, although nothing else refers to it.
inline constexpr int kConfigLatitudeLabelId = 1001;

// The bytes of the program's icon for kProgramIconId (its PNG file, on Windows
// the icon resource the build made of it); empty for any other id.
std::span<const unsigned char> FindScreenSaverPicture(int resourceId);

const DialogTemplate& ConfigDialogTemplate();
const DialogTemplate& AboutDialogTemplate();
