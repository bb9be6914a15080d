#include "installer/registration.h"

#include <string>

#include "common/settings_store.h"

namespace {

struct InstalledPath {
  const char* valueName;
  const char* fileName;
};

constexpr InstalledPath INSTALLED_PATHS[] = {
    {"textures00", "earth.bmp"},
    {"textures01", "earth_small.bmp"},
    {"textures02", "clouds.bmp"},
    {"textures03", "clouds_small.bmp"},
    {"places00", "town_en"},
    {"places01", "town_ru"},
};

}  // namespace

bool WriteInstallerSettings(const InstallerState& state) {
  if (!EnsureSettingsKey()) return false;
  for (const InstalledPath& installed : INSTALLED_PATHS) {
    const std::string path = state.installFolder + installed.fileName;
    WriteSettingString(SETTINGS_SUBKEY, installed.valueName, path.c_str(), path.size());
  }
  WriteSettingInt32(SETTINGS_SUBKEY, "Language", state.language == INSTALLER_RUSSIAN ? 1 : 0);
  const unsigned char on = 1;
  WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &on, 1);
  WriteSettingBytes(SETTINGS_SUBKEY, "ShowText", &on, 1);
  return true;
}
