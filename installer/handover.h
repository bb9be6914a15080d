// Handing the installed screen saver over to xscreensaver: an entry for it in
// the user's ~/.xscreensaver, selected as the one screen saver to run, and
// xscreensaver's settings program opened to show it.
//
// ~/.xscreensaver is the user's file, written by xscreensaver's settings
// program and often by hand. It is changed only where it must be: our entry in
// the "programs:" list, and the values of "selected:" and "mode:". Every other
// byte stays as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "installer/installer_state.h"

// Where distributions keep xscreensaver's system defaults (app-defaults), the
// first existing one being used.
inline constexpr const char* XSCREENSAVER_SYSTEM_DEFAULTS_FILES[] = {
    "/etc/X11/app-defaults/XScreenSaver",
    "/usr/share/X11/app-defaults/XScreenSaver",
};

// The largest ~/.xscreensaver or app-defaults file read: theirs hold some tens
// of kilobytes, so a larger one is no settings file.
inline constexpr size_t XSCREENSAVER_FILE_MAX_SIZE = 1 << 20;

// Changes the text of a ~/.xscreensaver (empty for a missing file) so that
// its programs list holds one entry of ours, starting `programPath` with
// --root, which is selected, in mode "one". An earlier entry of ours (named
// "Velmora", or running a Velmora.scr) is replaced where it stands; otherwise
// the entry goes at the end of the list. A text without a list gets the list
// of `systemDefaults` (the text of xscreensaver's app-defaults file, if any),
// so that the user keeps the other screen savers. False, with *text
// untouched, when the path holds a backslash or a control character, which
// the file's syntax would change.
bool AddVelmoraToXScreenSaverText(std::string* text, std::string_view systemDefaults,
                                  const std::string& programPath);

// The same on the file `userFile` (missing: made with mode 0644 less the
// umask; a symbolic link, or a chain of them: the file it ends in, made when
// missing, while the links stay), replaced as a whole, keeping its mode.
// `systemDefaultsFile` may be empty or missing. False, with a line on stderr
// and the file untouched, when it cannot be read or written, or is larger
// than XSCREENSAVER_FILE_MAX_SIZE.
bool AddVelmoraToXScreenSaverFile(const std::string& userFile, const std::string& systemDefaultsFile,
                                  const std::string& programPath);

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
