// The files the programs read that an installation provides (textures and
// city files), the settings that name them, and where the programs look for
// them when those settings are missing or name a file that is not there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct InstalledFile {
  const char* valueName;  // the setting that holds the file's path
  const char* fileName;   // its name in an install folder
  bool cityList = false;  // the user changes it, in a copy of the user's own
  // Installations made before it came lack it and are still whole: the
  // screen saver draws them without it.
  bool addedLater = false;
};

// The configuration dialog's program, installed beside the screen saver:
// the screen saver becomes it for its configuration mode, so that no other
// start of the screen saver loads the dialogs' toolkit.
inline constexpr char CONFIGURATION_PROGRAM_NAME[] = "velmora-config";

inline constexpr InstalledFile INSTALLED_FILES[] = {
    {"textures00", "earth.bmp"},
    {"textures01", "earth_small.bmp"},
    {"textures02", "clouds.bmp"},
    {"textures03", "clouds_small.bmp"},
    {"textures04", "night.bmp", false, true},
    {"textures05", "night_small.bmp", false, true},
    {"places00", "town_en", true},
    {"places01", "town_ru", true},
};

// Puts in *usable the path to use for the installed file whose setting
// `valueName` held `storedPath` (empty when the setting was missing or
// unreadable), the first readable of: the stored path; the file of that name
// in DefaultInstallFolder(), where setup installs for the user; in each of
// SystemDataFolders(). False, with *usable = storedPath, when none is.
//
// A damaged settings file must not cost the user the installation, but the
// user should know why the program looks elsewhere: the first time in a
// process a file is taken from the user's install folder although the
// settings do not name it, one line on stderr names the folder. A system
// folder is the normal place for a packaged installation and goes unsaid.
bool FindInstalledFile(const char* valueName, const std::string& storedPath, std::string* usable);

// A city list that comes with an installation is never written: the user's
// places live in the user's own copy, UserCityFilePath() of its name, made on
// the first change and named by the setting from then on. Empty for a
// setting that names no city list.
std::string UsersCityListCopy(const char* valueName);

// The path setup stores for an installed file: the user's copy of a city list
// when there is one, so that an update never takes the user's places away;
// else the file in `installFolder` (which ends in the separator).
std::string InstalledFileSettingPath(const InstalledFile& file, const std::string& installFolder);

// Before setup replaces a city list in `installFolder` with `shippedBytes`:
// one that differs from them holds places the user added or deleted in place,
// as earlier versions did, and becomes the user's copy, named by the setting
// where the settings key exists, unless the user has a copy already. True when the file may be replaced;
// false, with a line on stderr and nothing replaced, when the copy cannot be
// made. Any other file name is no city list and true.
bool KeepEditedCityList(const std::string& installFolder, const std::string& fileName, std::string_view shippedBytes);
