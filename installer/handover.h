// Handing the installed screen saver over to the system's screen-saver
// settings. Linux: an entry for it in the user's ~/.xscreensaver
// (common/xscreensaver_file.h), selected as the one screen saver to run, and
// xscreensaver's settings program opened to show it (handover.cpp). Windows:
// the program made the current user's screen saver in the registry, and the
// display settings opened on their screen-saver page (handover_win32.cpp).
#pragma once

#include "installer/installer_state.h"

// Where the hand-over writes the system's setting, as the installer names it
// to the user when that fails.
extern const char SCREEN_SAVER_SETTING_PLACE[];

// The whole hand-over of state.screenSaverPath: the system's setting made to
// name it, then the settings program started when
// state.openScreenSaverSettings says so. False when the setting could not be
// written (the settings program is then not started).
bool HandOverScreenSaver(const InstallerState& state);

// Linux: starts xscreensaver-settings, else xscreensaver-demo, as found on
// PATH, with no arguments, in a session of its own; it is never waited for,
// only reaped when it ends. False when neither could be started, or when
// there is no X display (DISPLAY) to show it on.
bool StartXScreenSaverSettings();
