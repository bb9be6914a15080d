#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/files.h"
#include "platform/registry/registry_document.h"
#include "platform/system/system.h"

namespace {

enum class FileState { Absent, Parsed, Damaged, Unreadable };

// Renaming a damaged file aside tries the plain name, then these many numbered ones.
constexpr int MAX_DAMAGED_NAME_ATTEMPTS = 1000;

std::string FolderOf(const std::string& filePath) {
  return filePath.substr(0, filePath.rfind('/'));
}

// Every call reads the file afresh, dozens in a run of the dialog: the user
// hears of a damaged file once.
void ReportDamagedFile(const std::string& filePath, const std::string& why) {
  static std::mutex mutex;
  static std::string reported;
  std::lock_guard lock(mutex);
  if (reported == filePath) return;
  reported = filePath;
  fprintf(stderr, "velmora: settings file %s %s; it is taken as damaged and kept as it is, and the settings' defaults "
          "are used\n", filePath.c_str(), why.c_str());
}

// A missing file, like an empty one, is a registry without keys. A file that
// exists but cannot be read is not damaged: nothing is known about it, so it is
// neither used nor replaced.
FileState LoadRegistryFile(const std::string& filePath, RegistryDocument* document) {
  *document = RegistryDocument();
  std::string text;
  switch (ReadFileUpTo(filePath, REGISTRY_MAX_FILE_SIZE, &text)) {
    case FileReadResult::Missing:
      return FileState::Absent;
    case FileReadResult::Unreadable:
      return FileState::Unreadable;
    case FileReadResult::TooLarge:
      ReportDamagedFile(filePath, "is larger than " + std::to_string(REGISTRY_MAX_FILE_SIZE) +
                                  " bytes, far more than settings take");
      return FileState::Damaged;
    case FileReadResult::Read:
      break;
  }
  if (!ParseRegistryText(text, document)) {
    ReportDamagedFile(filePath, "cannot be read as settings");
    return FileState::Damaged;
  }
  return FileState::Parsed;
}

// Takes the exclusive lock that serialises every change of the file; it lasts
// until the returned descriptor is closed, which the kernel also does for a
// process that dies holding it. -1 when the lock cannot be had.
int LockRegistryFile(const std::string& filePath) {
  int fd = open((filePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

// Writes the whole document in place of the file (base/files.h tells how a
// reader or a crash sees the old file or the new one entirely); a symbolic link
// at its path stays and the file it names is replaced. Settings are private: a
// new file is made for its owner alone, one that is there keeps its mode. A
// text beyond the size limit is not written: it would read as damaged.
bool ReplaceRegistryFile(const std::string& filePath, const RegistryDocument& document) {
  const std::string text = FormatRegistryText(document);
  if (text.size() > REGISTRY_MAX_FILE_SIZE) return false;
  return ReplaceWholeFile(filePath, {text}, 0600, ReplacedFileMode::KeepExisting) == FileReplaceResult::Replaced;
}

// Renames the damaged file to "<file>.damaged-YYYYMMDDTHHMMSS", with "-2",
// "-3"... appended when that name is taken; never replaces an existing file.
bool MoveDamagedFileAside(const std::string& filePath) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string baseName = filePath + ".damaged-" + stamp;
  for (int attempt = 1; attempt <= MAX_DAMAGED_NAME_ATTEMPTS; ++attempt) {
    std::string name = attempt == 1 ? baseName : baseName + "-" + std::to_string(attempt);
    if (renameat2(AT_FDCWD, filePath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::string RegistryFilePath() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? "" : folder + "/velmora/registry.reg";
}

std::string RegistryLocationText() { return RegistryFilePath(); }

bool RegistryKeyExists(const char* path) {
  if (path == nullptr || !IsValidRegistryKeyPath(path)) return false;
  RegistryDocument document;
  LoadRegistryFile(RegistryFilePath(), &document);
  return RegistryKeyIsPresent(document, path);
}

bool RegistryCreateKey(const char* path) {
  if (path == nullptr || !IsValidRegistryKeyPath(path)) return false;
  std::string keyPath = path;
  size_t separator = keyPath.rfind('\\');
  if (separator == std::string::npos) return true;  // SOFTWARE, which always exists
  std::string filePath = RegistryFilePath();
  if (filePath.empty() || !MakeFolderChain(FolderOf(filePath), 0700)) return false;
  int lock = LockRegistryFile(filePath);
  if (lock < 0) return false;
  RegistryDocument document;
  FileState state = LoadRegistryFile(filePath, &document);
  bool created = false;
  if (state != FileState::Unreadable && RegistryKeyIsPresent(document, keyPath.substr(0, separator))) {
    created = RegistryKeyIsPresent(document, keyPath);
    if (!created && (state != FileState::Damaged || MoveDamagedFileAside(filePath))) {
      AddRegistryKey(document, keyPath);
      created = ReplaceRegistryFile(filePath, document);
    }
  }
  close(lock);
  return created;
}

bool RegistrySetValue(const char* path, const char* name, uint32_t type, const void* data, size_t size) {
  if (path == nullptr || name == nullptr || (data == nullptr && size != 0)) return false;
  if (!IsValidRegistryKeyPath(path) || !IsValidRegistryValueName(name) || size > REGISTRY_MAX_VALUE_SIZE) {
    return false;
  }
  std::string filePath = RegistryFilePath();
  if (filePath.empty()) return false;
  // The folder is not created here: without it there is no key to set a value in.
  int lock = LockRegistryFile(filePath);
  if (lock < 0) return false;
  RegistryDocument document;
  FileState state = LoadRegistryFile(filePath, &document);
  bool stored = false;
  if ((state == FileState::Parsed || state == FileState::Absent) && RegistryKeyIsPresent(document, path)) {
    SetRegistryValue(AddRegistryKey(document, path), name, type,
                     std::string_view(static_cast<const char*>(data), size));
    stored = ReplaceRegistryFile(filePath, document);
  }
  close(lock);
  return stored;
}

RegistryQueryResult RegistryQueryValue(const char* path, const char* name, uint32_t* type, void* buffer,
                                       size_t capacity, size_t* size) {
  if (path == nullptr || name == nullptr || !IsValidRegistryKeyPath(path)) return RegistryQueryResult::NotFound;
  RegistryDocument document;
  LoadRegistryFile(RegistryFilePath(), &document);
  const RegistryKey* key = FindRegistryKey(document, path);
  const RegistryValue* value = key != nullptr ? FindRegistryValue(*key, name) : nullptr;
  if (value == nullptr) return RegistryQueryResult::NotFound;
  if (type != nullptr) *type = value->type;
  if (size != nullptr) *size = value->data.size();
  if (!value->data.empty()) {
    if (buffer == nullptr || value->data.size() > capacity) return RegistryQueryResult::TooLarge;
    memcpy(buffer, value->data.data(), value->data.size());
  }
  return RegistryQueryResult::Found;
}
