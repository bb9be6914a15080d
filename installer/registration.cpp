#include "installer/registration.h"

#include <cstdint>
#include <string>
#include <vector>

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

namespace {

constexpr size_t PATH_SETTING_CAPACITY = 4096;

}  // namespace

std::string ReadPathSetting(const char* valueName) {
  std::vector<char> buffer(PATH_SETTING_CAPACITY + 1, '\0');
  if (!ReadSettingString(SETTINGS_SUBKEY, valueName, buffer.data(), PATH_SETTING_CAPACITY)) return "";
  return buffer.data();
}

size_t LastPathSeparator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of("\\/");
#else
  return path.rfind('/');
#endif
}

std::string StoredTextureFolder() {
  const std::string texture = ReadPathSetting(INSTALLED_FILES[0].valueName);
  const size_t separator = LastPathSeparator(texture);
  return separator == std::string::npos ? "" : texture.substr(0, separator + 1);
}

InstallerLanguage StoredInstallerLanguage() {
  int32_t stored = 0;
  return ReadSettingInt32(SETTINGS_SUBKEY, "Language", &stored) && stored == 1 ? INSTALLER_RUSSIAN : INSTALLER_ENGLISH;
}

bool FindInstallation(std::string* folder, InstallerLanguage* language) {
  const std::string stored = StoredTextureFolder();
  if (stored.empty()) return false;
  for (const InstalledFile& installed : INSTALLED_FILES) {
    if (!installed.addedLater && !IsReadableFile(stored + installed.fileName)) return false;
  }
  *folder = stored.substr(0, stored.size() - 1);
  *language = StoredInstallerLanguage();
  return true;
}
