/*
 * Finds the textures and city lists named in INSTALLED_FILES and keeps a user's edited city list
 * through an update. Reading tries the stored path first and falls back to the install folders.
 * Setup goes the other way: KeepEditedCityList has to run before a list is overwritten, and
 * InstalledFileSettingPath then prefers the copy it made.
 */
#include "common/installed_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/files.h"
#include "common/settings_store.h"
#include "platform/system/system.h"

namespace {

const InstalledFile* FindInstalledFileNamed(const char* valueName) {
  for (const InstalledFile& file : INSTALLED_FILES) {
    if (std::strcmp(file.valueName, valueName) == 0) return &file;
  }
  return nullptr;
}

// Yields null for a texture's name as well as an unknown one, so callers treat both as not being a
// city list.
const InstalledFile* FindCityList(std::string_view fileName) {
  for (const InstalledFile& file : INSTALLED_FILES) {
    if (file.cityList && fileName == file.fileName) return &file;
  }
  return nullptr;
}

// The dialog's handlers and the scene may ask from different threads.
void ReportFallback(const std::string& folder) {
  static std::mutex mutex;
  static bool reported = false;
  // Test and set happen under one lock, so two threads falling back together still print one line.
  std::lock_guard lock(mutex);
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "velmora: the settings name no readable textures or city files; using those in %s/\n",
               folder.c_str());
}

}  // namespace

bool FindInstalledFile(const char* valueName, const std::string& storedPath, std::string* usable) {
  *usable = storedPath;
  if (IsReadableFile(storedPath)) return true;
  const InstalledFile* file = FindInstalledFileNamed(valueName);
  // Without a table entry there is no file name to look for in other folders, so only the stored
  // path counts.
  if (file == nullptr) return false;
  const std::string userFolder = DefaultInstallFolder();
  // The separator is added here, unlike in the functions below, whose installFolder already ends
  // in one.
  const std::string userFile = userFolder + "/" + file->fileName;
  if (IsReadableFile(userFile)) {
    ReportFallback(userFolder);
    *usable = userFile;
    return true;
  }
  for (const std::string& folder : SystemDataFolders()) {
    if (IsReadableFile(folder + "/" + file->fileName)) {
      *usable = folder + "/" + file->fileName;
      return true;
    }
  }
  return false;
}

std::string UsersCityListCopy(const char* valueName) {
  const InstalledFile* file = FindInstalledFileNamed(valueName);
  // The empty string stands for both an unknown setting and a texture's.
  return file != nullptr && file->cityList ? UserCityFilePath(file->fileName) : "";
}

std::string InstalledFileSettingPath(const InstalledFile& file, const std::string& installFolder) {
  const std::string copy = UsersCityListCopy(file.valueName);
  return !copy.empty() && IsReadableFile(copy) ? copy : installFolder + file.fileName;
}

bool KeepEditedCityList(const std::string& installFolder, const std::string& fileName, std::string_view shippedBytes) {
  const InstalledFile* file = FindCityList(fileName);
  if (file == nullptr) return true;
  const std::string copy = UserCityFilePath(file->fileName);
  // An existing copy already holds the user's places and must not be overwritten by the installed
  // list.
  if (IsReadableFile(copy)) return true;
  const std::string installed = installFolder + fileName;
  // Bytes equal to the shipped ones mean nothing was edited, so no copy is made.
  std::string bytes;
  // The shipped lists are far smaller; a larger file is no city list.
  if (ReadFileUpTo(installed, 1 << 20, &bytes) != FileReadResult::Read || bytes == shippedBytes) return true;
  // Cuts the path at its last separator of either kind; the folder must exist before the copy can
  // be written into it.
  const std::string folder = copy.substr(0, copy.find_last_of("/\\"));
  if (!MakeFolderChain(folder, 0755) ||
      ReplaceWholeFile(copy, {bytes}, 0644, ReplacedFileMode::KeepExisting) != FileReplaceResult::Replaced) {
    std::fprintf(stderr, "setup_velmora: the places changed in %s cannot be kept in %s; the file is left as it is\n",
                 installed.c_str(), copy.c_str());
    // Returning before the setting is written keeps it from naming a copy that was not made.
    return false;
  }
  // The screen saver takes the copy whatever the setting says.
  WriteSettingString(SETTINGS_SUBKEY, file->valueName, copy.c_str(), copy.size());
  std::fprintf(stderr, "setup_velmora: the places changed in %s are kept in %s\n", installed.c_str(), copy.c_str());
  return true;
}
