// The screen saver's dialogs as data: the configuration dialog and the About
// dialog it opens. Their handlers replace most texts when the dialogs open.
#pragma once

#include "platform/dialogs/dialog.h"

inline constexpr int kConfigDialogId = 2003;
inline constexpr int kAboutDialogId = 102;
inline constexpr int kProgramIconId = 101;

// The maker's addresses: the captions of the About dialog's two buttons, and
// what they open.
inline constexpr char kMakerWebAddress[] = "http://velmora.quorvane.org";
inline constexpr char kMakerMailAddress[] = "velmora@quorvane.org";

const DialogTemplate& ConfigDialogTemplate();
const DialogTemplate& AboutDialogTemplate();
