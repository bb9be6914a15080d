// The files setup installs for the programs (textures and city files), the
// settings that name them, and where the programs look for them when those
// settings are missing or name a file that is not there.
#pragma once

#include <string>

struct InstalledFile {
  const char* valueName;  // the setting that holds the file's path
  const char* fileName;   // its name in the install folder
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
// `valueName` held `storedPath` (the caller's default when the setting was
// missing or unreadable): the stored path when a regular file there can be
// opened for reading; else the file of that name in DefaultInstallFolder()
// when that one can. False, with *usable = storedPath so that the caller fails
// on it as it would have, when neither can.
//
// A damaged settings file must not cost the user the installation, but the
// user should know why the program looks elsewhere: the first time in a
// process a file is taken from the default folder, one line on stderr names
// the folder.
bool FindInstalledFile(const char* valueName, const std::string& storedPath, std::string* usable);
