#include "common/installed_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/files.h"
#include "platform/system/system.h"

bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
#ifdef _WIN32
  // Reading at most one byte tells it: a folder cannot be read as a file, and
  // Windows has no pipes by name in a folder that an open would wait on.
  std::string firstByte;
  const FileReadResult result = ReadFileUpTo(path, 0, &firstByte);
  return result == FileReadResult::Read || result == FileReadResult::TooLarge;
#else
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular;
#endif
}

std::vector<std::string> SystemDataFolders() {
#ifdef _WIN32
  // Windows has no shared folders of data for programs: a copy lives only
  // where setup put it.
  return {};
#else
  const char* listed = std::getenv("XDG_DATA_DIRS");
  const std::string folders = listed != nullptr && listed[0] != '\0' ? listed : "/usr/local/share/:/usr/share/";
  std::vector<std::string> found;
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // A relative entry would depend on where the program was started.
    if (!folder.empty() && folder[0] == '/') {
      while (!folder.empty() && folder.back() == '/') folder.pop_back();
      found.push_back(folder + "/velmora");
    }
    start = end + 1;
  }
  return found;
#endif
}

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
