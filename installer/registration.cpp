#include "installer/registration.h"

#include <string>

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
