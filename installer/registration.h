// The settings the installer leaves for the screen saver: where its textures
// and city files are, the language it starts in, and the stars and the text
// panel switched on.
#pragma once

#include <cstddef>
#include <string>

#include "installer/installer_state.h"

// Creates the settings key and its subkey "Setting", then writes, in this
// order, "textures00".."textures05", "places00", "places01" (the paths in the
// install folder, as strings; a city list the user changed keeps naming the
// user's copy), "Language" (4 bytes, 0 English, 1 Russian),
// "ShowStar" and "ShowText" (1 byte, 1). Every other value keeps what it has.
// False, with nothing written, when the key cannot be created; the results of
// the single writes are not looked at.
bool WriteInstallerSettings(const InstallerState& state);

// A path the settings store under `valueName`; empty when there is none.
std::string ReadPathSetting(const char* valueName);

// The last separator of a path as the system reads it ('/' on Linux, where
// '\\' may stand in a name; either on Windows); npos when there is none.
size_t LastPathSeparator(const std::string& path);

// The folder of the large Earth texture the settings name ("textures00"),
// ending in its separator; empty when they name none.
std::string StoredTextureFolder();

// The language the settings store ("Language"); English when none.
InstallerLanguage StoredInstallerLanguage();

// The installation the settings name, for setup run again to offer rather
// than a second one beside it: the folder of the large Earth texture
// ("textures00"), without its trailing separator, and the "Language". False,
// with nothing changed, unless that folder still holds every file an
// installation puts there for the settings to name (those added in later
// versions aside).
bool FindInstallation(std::string* folder, InstallerLanguage* language);
