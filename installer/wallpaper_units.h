// velmora-wallpaper as the user's own systemd service: a one-shot service
// that sets the picture of the moment as the desktop background, and a timer
// that starts it after login and every ten minutes after, enabled as
// `systemctl --user enable` enables it. No systemctl is run: the files and the
// link are written, and the user's service manager takes them up when it
// next starts (the next login) or reloads.
#pragma once

#include <string>

inline constexpr char WALLPAPER_SERVICE_NAME[] = "velmora-wallpaper.service";
inline constexpr char WALLPAPER_TIMER_NAME[] = "velmora-wallpaper.timer";
// Where the enabled timer's link goes, within the unit folder.
inline constexpr char WALLPAPER_TIMER_WANTS_FOLDER[] = "timers.target.wants";

// The folder of the user's own units: $XDG_CONFIG_HOME/systemd/user, else
// ~/.config/systemd/user; without a trailing '/'. Empty when no home folder is
// known.
std::string UserUnitFolder();

// How `systemctl --user mask` disables a unit: its file a link to /dev/null.
inline constexpr char MASKED_UNIT_TARGET[] = "/dev/null";

// Whether the unit file at `path` is masked: the user's word, which setup
// neither overwrites nor removes.
bool IsMaskedUnit(const std::string& path);

// Whether systemd starts a program at `path`: the program of an ExecStart
// line must be UTF-8 without control characters, quotes or backslashes.
bool SystemdTakesProgramPath(const std::string& path);

enum class WallpaperUnitsResult {
  Written,
  NotWritten,  // a path systemd cannot run, or a file or the link that cannot be written
  Masked,      // the user masked a unit (a link to /dev/null): nothing is written
};

// Writes both units into UserUnitFolder() (made when missing), each replacing
// the file of its name there, for the program at `programPath`, and links the
// timer into timers.target.wants/. The units are the Debian package's, with
// the read-me beside the program as their documentation. Unless Written, the
// reason is on stderr and the name of the unit that was not written (within
// the unit folder) in *failedName; what was written before stays.
WallpaperUnitsResult WriteWallpaperUnits(const std::string& programPath, std::string* failedName);

// Whether the user's own timer is there and enabled, as WriteWallpaperUnits
// leaves it: its unit in UserUnitFolder(), not masked, and linked from
// timers.target.wants/.
bool WallpaperTimerEnabled();
