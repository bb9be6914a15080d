// "Velmora settings" in the user's desktop menu: the Debian package's desktop
// entry for the configuration dialog, filled in for the installed screen
// saver, with the program's icon where the icon theme finds it. Without it a
// per-user installation leaves no way to the configuration from the desktop
// (xscreensaver-settings describes only the savers of the system folder).
// Windows needs none: the display settings' Settings button opens the
// dialog.
#pragma once

#include <span>
#include <string>

inline constexpr char DESKTOP_ENTRY_NAME[] = "org.quorvane.velmora.desktop";
// The icon's path below the user's data folder, as the entry's Icon line
// names it.
inline constexpr char DESKTOP_ICON_PATH[] = "icons/hicolor/32x32/apps/org.quorvane.velmora.png";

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
