// Handing the installed screen saver over to xscreensaver: an entry for it in
// the user's ~/.xscreensaver (common/xscreensaver_file.h), selected as the one
// screen saver to run, and xscreensaver's settings program opened to show it.
#pragma once

#include "installer/installer_state.h"

// Starts xscreensaver-settings, else xscreensaver-demo, as found on PATH,
// with no arguments, in a session of its own; it is never waited for, only
// reaped when it ends. False when neither could be started, or when there is
// no X display (DISPLAY) to show it on.
bool StartXScreenSaverSettings();

// The whole hand-over of state.screenSaverPath: ~/.xscreensaver updated, then
// the settings program started when state.openScreenSaverSettings says so.
// False when the file could not be updated (the settings program is then not
// started).
bool HandOverToXScreenSaver(const InstallerState& state);
