// The textures of an installation, for Windows tests that run the real
// scene: the shipped JPEGs converted as setup converts them into a folder of
// the test's own, which the settings then name as setup names it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "installer/registration.h"
#include "installer/texture_convert.h"

// A folder of this process's own in the temporary folder, made if missing.
inline std::string TemporaryTextureFolder() {
  wchar_t base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, base);
  const std::filesystem::path folder =
      std::filesystem::path(base) / ("velmora-scene-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  return folder.string();
}

// Converts every shipped JPEG into its BMP in `folder`; false when one fails.
inline bool ConvertShippedTextures(const std::string& folder) {
  bool converted = true;
  for (const TextureFileNames& names : TEXTURE_FILES) {
    std::string error;
    const std::string jpeg = std::string(VELMORA_SOURCE_DIR) + "/data/" + names.jpeg;
    converted &= ConvertJpegToBmp(jpeg, folder + "\\" + names.bmp, TEXTURE_BITS_PER_PIXEL, &error) == TEXTURE_CONVERTED;
  }
  return converted;
}

// The settings setup writes for an installation into `folder`.
inline bool NameInstalledTextures(const std::string& folder) {
  InstallerState installation;
  installation.installFolder = folder + "\\";
  return WriteInstallerSettings(installation);
}
