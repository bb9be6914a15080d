// The desktop entries setup writes, the Debian package's own filled in for
// the installed programs. "Velmora settings" in the user's desktop menu: the
// entry for the configuration dialog, with the program's icon where the icon
// theme finds it. Without it a per-user installation leaves no way to the
// configuration from the desktop (xscreensaver-settings describes only the
// savers of the system folder). And, when asked for, velmora-idle started at
// login, which runs the screen saver on desktops that run none. Windows
// needs neither: the display settings' Settings button opens the dialog, and
// Windows starts the screen saver itself.
#pragma once

#include <span>
#include <string>

inline constexpr char DESKTOP_ENTRY_NAME[] = "org.quorvane.velmora.desktop";
// The icon's path below the user's data folder, as the entry's Icon line
// names it.
inline constexpr char DESKTOP_ICON_PATH[] = "icons/hicolor/32x32/apps/org.quorvane.velmora.png";
inline constexpr char IDLE_AUTOSTART_NAME[] = "velmora-idle.desktop";
// The minutes without input before the screen saver starts, when setup is
// not told (the dialogs' check box).
inline constexpr int DEFAULT_IDLE_MINUTES = 10;
inline constexpr int MAX_IDLE_MINUTES = 1440;

// Where the user's own desktop entries go: $XDG_DATA_HOME/applications,
// else ~/.local/share/applications; without a trailing '/'.
std::string UserApplicationsFolder();

// The program's path as the first word of an Exec line: bare when it holds
// no character the desktop entry format reserves, else in double quotes
// with '"', '`', '$' and '\' escaped by a backslash; then '%' doubled and the
// string escapes applied ("\\" for each backslash, "\n", "\t", "\r"). Empty
// for a path that is not UTF-8, which no desktop entry can hold.
std::string DesktopEntryExecProgram(const std::string& path);

// Writes the entry for the screen saver at `saverPath` (made a folder when
// missing), each replacing the file of its name, and the 32x32 PNG
// `iconPng` beside the user's other icons. False, with the reason on stderr
// and the name of what was not written in *failedName, when either cannot be
// written; what was written before stays.
bool WriteDesktopEntry(const std::string& saverPath, std::span<const unsigned char> iconPng, std::string* failedName);

// Where the programs to start at login are named: $XDG_CONFIG_HOME/autostart,
// else ~/.config/autostart; without a trailing '/'. Empty when no home folder
// is known.
std::string UserAutostartFolder();

// Writes the entry that starts velmora-idle at `idlePath` at login, with the
// screen saver after `minutes` without input, replacing the file of its name
// (the folder made when missing). False, with the reason on stderr and the
// entry's name in *failedName, when it cannot be written.
bool WriteIdleAutostart(const std::string& idlePath, int minutes, std::string* failedName);

// The minutes of the autostart entry setup wrote; 0 when there is none, or
// the file of its name is not setup's (the user's copy of the package's).
int WrittenIdleAutostartMinutes();

// Whether the file at `path` is an entry setup wrote, which it may replace
// and remove.
bool IsSetupsDesktopEntry(const std::string& path);
