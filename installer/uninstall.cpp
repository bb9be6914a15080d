#include "installer/uninstall.h"

#include <string>
#include <vector>

#include "base/files.h"
#include "common/installed_files.h"
#include "common/settings_store.h"
#include "installer/extract.h"
#include "installer/install_folder.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "installer/registration.h"
#include "installer/texture_convert.h"
#include "installer/uninstall_account.h"
#include "installer/uninstall_system.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace {

constexpr const char* PLACES_SETTINGS[] = {"places00", "places01"};

// The folder of the textures that the settings name, ending in the
// separator; else the folder setup installs into by default.
std::string InstalledFolder() {
  const std::string stored = StoredTextureFolder();
  if (!stored.empty()) return stored;
  std::string folder;
  return AbsoluteInstallFolder(DefaultInstallFolder(), &folder) ? folder : "";
}

std::string PayloadName(int index) {
  std::string name;
  return LoadInstallerString(PAYLOAD_FIRST_NAME_STRING_ID + index, &name) ? name : "";
}

// Whether the file holds exactly what payload file `index` carries: setup's
// own copy, not a list the user changed.
bool HoldsPayload(const std::string& path, int index) {
  const std::span<const unsigned char> carried = FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID + index);
  std::string content;
  return !carried.empty() && ReadFileUpTo(path, carried.size(), &content) == FileReadResult::Read &&
         content == std::string_view(reinterpret_cast<const char*>(carried.data()), carried.size());
}

// The city lists the settings name that are the user's own: anywhere but in
// the install folder, or there but changed since setup wrote them.
std::vector<std::string> UsersPlaces(const std::string& installFolder) {
  std::vector<std::string> places;
  for (const char* setting : PLACES_SETTINGS) {
    const std::string path = ReadPathSetting(setting);
    if (path.empty() || !IsReadableFile(path)) continue;
    bool setupsCopy = false;
    for (int i = 0; i < PayloadFileCount(); ++i) {
      if (path == installFolder + PayloadName(i)) setupsCopy = HoldsPayload(path, i);
    }
    if (!setupsCopy) places.push_back(path);
  }
  return places;
}

bool IsOneOf(const std::string& path, const std::vector<std::string>& paths) {
  for (const std::string& other : paths) {
    if (other == path) return true;
  }
  return false;
}

// Every file that setup may have written into the folder: the payload's, the
// textures converted from its JPEGs.
std::vector<std::string> SetupsFileNames() {
  std::vector<std::string> names;
  for (int i = 0; i < PayloadFileCount(); ++i) names.push_back(PayloadName(i));
  for (const TextureFileNames& texture : TEXTURE_FILES) names.push_back(texture.bmp);
  return names;
}

}  // namespace

bool RunUninstall(bool removePlaces, const InstallerLanguage* language) {
  BuildInstallerTextTable();
  SelectInstallerTextLanguage(language != nullptr ? *language : StoredInstallerLanguage());
  const std::string installFolder = InstalledFolder();
  const std::vector<std::string> places = UsersPlaces(installFolder);
  UninstallAccount account;

  PutBackScreenSaver(&account);
  RemoveSystemEntries(installFolder, &account);
  for (const std::string& folder : ScreenSaverFolders(installFolder)) {
    if (folder == installFolder) continue;
    for (int i = 0; i < PayloadFileCount(); ++i) {
      if (i == 0 || IsPayloadBesideScreenSaver(i)) RemoveFileAndSay(folder + PayloadName(i), &account);
    }
  }
  if (!installFolder.empty()) {
    for (const std::string& name : SetupsFileNames()) {
      const std::string path = installFolder + name;
      if (!IsOneOf(path, places)) RemoveFileAndSay(path, &account);
    }
  }
  for (const std::string& path : places) {
    if (removePlaces) {
      RemoveFileAndSay(path, &account);
    } else {
      SayUninstallStep(INSTALLER_TEXT_KEPT_PLACES, path);
    }
  }
  if (!installFolder.empty()) RemoveFolderIfEmpty(installFolder, &account);
  if (removePlaces) {
    for (const std::string& path : places) {
      const std::string folder = path.substr(0, LastPathSeparator(path) + 1);
      if (folder != installFolder) RemoveFolderIfEmpty(folder, &account);
    }
  }

  if (account.allRemoved) {
    RemoveSettings(&account);
  } else {
    SayUninstallStep(INSTALLER_TEXT_KEPT_SETTINGS, RegistryLocationText());
  }
  SayUninstallStep(account.allRemoved ? INSTALLER_TEXT_UNINSTALL_COMPLETE : INSTALLER_TEXT_UNINSTALL_NOT_COMPLETE, "");
  return account.allRemoved;
}
