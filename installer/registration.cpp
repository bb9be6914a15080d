#include "installer/registration.h"

#include <cstdint>
#include <string>

#include "base/files.h"
#include "common/installed_files.h"
#include "common/settings_store.h"

bool WriteInstallerSettings(const InstallerState& state) {
  if (!EnsureSettingsKey()) return false;
  for (const InstalledFile& installed : INSTALLED_FILES) {
    const std::string path = InstalledFileSettingPath(installed, state.installFolder);
    WriteSettingString(SETTINGS_SUBKEY, installed.valueName, path.c_str(), path.size());
  }
  WriteSettingInt32(SETTINGS_SUBKEY, "Language", state.language == INSTALLER_RUSSIAN ? 1 : 0);
  const unsigned char on = 1;
  WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &on, 1);
  WriteSettingBytes(SETTINGS_SUBKEY, "ShowText", &on, 1);
  return true;
}

bool FindInstallation(std::string* folder, InstallerLanguage* language) {
  char earth[300] = {};
  if (!ReadSettingString(SETTINGS_SUBKEY, INSTALLED_FILES[0].valueName, earth, sizeof earth - 1)) return false;
  const std::string earthPath = earth;
  const size_t separator = earthPath.find_last_of("/\\");
  if (separator == std::string::npos || earthPath.substr(separator + 1) != INSTALLED_FILES[0].fileName) return false;
  for (const InstalledFile& installed : INSTALLED_FILES) {
    if (!IsReadableFile(earthPath.substr(0, separator + 1) + installed.fileName)) return false;
  }
  int32_t stored = 0;
  ReadSettingInt32(SETTINGS_SUBKEY, "Language", &stored);
  *folder = earthPath.substr(0, separator);
  *language = stored == 1 ? INSTALLER_RUSSIAN : INSTALLER_ENGLISH;
  return true;
}
