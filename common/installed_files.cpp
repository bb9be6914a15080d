#include "common/installed_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/files.h"
#include "platform/system/system.h"

namespace {

const InstalledFile* FindInstalledFileNamed(const char* valueName) {
  for (const InstalledFile& file : INSTALLED_FILES) {
    if (std::strcmp(file.valueName, valueName) == 0) return &file;
  }
  return nullptr;
}

// The dialog's handlers and the scene may ask from different threads.
void ReportFallback(const std::string& folder) {
  static std::mutex mutex;
  static bool reported = false;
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
  if (file == nullptr) return false;
  const std::string userFolder = DefaultInstallFolder();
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
