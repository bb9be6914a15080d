// The files the programs read that an installation provides (textures and
// city files), the settings that name them, and where the programs look for
// them when those settings are missing or name a file that is not there.
#pragma once

#include <string>
#include <vector>

struct InstalledFile {
  const char* valueName;  // the setting that holds the file's path
  const char* fileName;   // its name in an install folder
};

inline constexpr InstalledFile INSTALLED_FILES[] = {
    {"textures00", "earth.bmp"},
    {"textures01", "earth_small.bmp"},
    {"textures02", "clouds.bmp"},
    {"textures03", "clouds_small.bmp"},
    {"places00", "town_en"},
    {"places01", "town_ru"},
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
