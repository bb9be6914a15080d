#include "common/installed_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/system/system.h"

namespace {

bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular;
}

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
  const std::string folder = DefaultInstallFolder();
  const std::string fallback = folder + "/" + file->fileName;
  if (!IsReadableFile(fallback)) return false;
  ReportFallback(folder);
  *usable = fallback;
  return true;
}
