// base/files.h on Windows. Paths are UTF-8 and may use '/' or '\'. Files here
// have no permission bits of the POSIX kind: a new file takes the access list
// its folder hands down, and the mode arguments are not used. Failures set
// errno to the nearest C library code of the system's error, so that callers
// can say why as they do elsewhere.
#include "base/files.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/win32/wide_text.h"

namespace {

// Names already taken beside the target are retried with others; only
// temporaries of killed writers, or a name that happens to repeat, take them.
constexpr int MAX_TEMPORARY_NAME_ATTEMPTS = 100;

constexpr char NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NAME_SUFFIX_LENGTH = 8;

// WriteFile and ReadFile take 32-bit counts.
constexpr DWORD MAX_CHUNK = 1u << 30;

void SetErrnoFromSystemError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    case ERROR_INVALID_NAME:
      errno = EINVAL;
      break;
    case ERROR_DIR_NOT_EMPTY:
      errno = ENOTEMPTY;
      break;
    default:
      errno = EIO;
      break;
  }
}

void SetErrnoFromLastError() { SetErrnoFromSystemError(GetLastError()); }

// A path that is not UTF-8 names no file we could have been given.
bool WidePath(const std::string& path, std::wstring* wide) {
  if (path.empty() || path.find('\0') != std::string::npos || !WideFromUtf8(path, wide)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// Everything up to and including the last separator, "" for a bare name.
std::string FolderPrefix(const std::string& path) {
  const size_t separator = LastSeparator(path);
  return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

// A name that differs between processes and calls keeps retries rare;
// CREATE_NEW never opens what is there, so nobody needs to be unable to guess it.
std::string TemporaryNameSuffix(int attempt) {
  static std::atomic<unsigned> counter = 0;
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  uint64_t mix = uint64_t(ticks.QuadPart) ^ uint64_t(GetCurrentProcessId()) << 40 ^ uint64_t(++counter) << 20 ^
                 uint64_t(attempt);
  mix = (mix ^ mix >> 31) * 0x9E3779B97F4A7C15ull;
  std::string suffix;
  for (int i = 0; i < NAME_SUFFIX_LENGTH; ++i, mix /= sizeof NAME_LETTERS - 1) {
    suffix.push_back(NAME_LETTERS[mix % (sizeof NAME_LETTERS - 1)]);
  }
  return suffix;
}

// Creates a file of a new name beside `target`: ".<name>.<suffix>".
// INVALID_HANDLE_VALUE, with errno set, when none can be made.
HANDLE CreateTemporaryBeside(const std::string& target, std::wstring* temporaryPath) {
  const std::string prefix = FolderPrefix(target);
  for (int attempt = 0; attempt < MAX_TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    const std::string name = prefix + "." + target.substr(prefix.size()) + "." + TemporaryNameSuffix(attempt);
    if (!WidePath(name, temporaryPath)) return INVALID_HANDLE_VALUE;
    const HANDLE file =
        CreateFileW(temporaryPath->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      SetErrnoFromSystemError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  errno = EEXIST;
  return INVALID_HANDLE_VALUE;
}

bool WriteWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAX_CHUNK));
    if (!WriteFile(file, bytes.data(), wanted, &written, nullptr)) {
      SetErrnoFromLastError();
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// Closes and removes the temporary after a failure, keeping the failure's errno.
FileReplaceResult Abandon(HANDLE file, const std::wstring& temporaryPath, FileReplaceResult result) {
  const int failure = errno;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(temporaryPath.c_str());
  errno = failure;
  return result;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned wanted = static_cast<unsigned>(std::min<size_t>(bytes.size(), MAX_CHUNK));
    const int count = _write(fd, bytes.data(), wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

// The target's name is replaced itself: a symbolic link there, which only
// administrators and developers can make here, is replaced by the file.
// No signal ends a Windows process between two calls of its own, so no
// temporary is recorded for a handler to remove.
void RemoveUnfinishedFile(UnfinishedFile*) {}

FileReplaceResult ReplaceWholeFile(const std::string& path, std::initializer_list<std::string_view> pieces, mode_t,
                                   ReplacedFileMode, UnfinishedFile*) {
  std::wstring target;
  if (!WidePath(path, &target)) return FileReplaceResult::NotCreated;
  std::wstring temporaryPath;
  const HANDLE file = CreateTemporaryBeside(path, &temporaryPath);
  if (file == INVALID_HANDLE_VALUE) return FileReplaceResult::NotCreated;
  for (std::string_view piece : pieces) {
    if (!WriteWhole(file, piece)) return Abandon(file, temporaryPath, FileReplaceResult::NotWritten);
  }
  if (!FlushFileBuffers(file)) {
    SetErrnoFromLastError();
    return Abandon(file, temporaryPath, FileReplaceResult::NotWritten);
  }
  CloseHandle(file);
  if (!MoveFileExW(temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    return Abandon(INVALID_HANDLE_VALUE, temporaryPath, FileReplaceResult::NotCreated);
  }
  return FileReplaceResult::Replaced;
}

// Making symbolic links needs a privilege that ordinary users lack, and
// nothing the Windows programs install uses one.
bool ReplaceSymbolicLink(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

bool ReadSymbolicLink(const std::string&, std::string* target) {
  target->clear();
  errno = ENOSYS;
  return false;
}

// Reading at most one byte tells it: a folder cannot be read as a file, and
// Windows has no pipes by name in a folder that an open would wait on.
bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
  std::string firstByte;
  const FileReadResult result = ReadFileUpTo(path, 0, &firstByte);
  return result == FileReadResult::Read || result == FileReadResult::TooLarge;
}

std::FILE* OpenFileToRead(const std::string& path) {
  std::wstring widePath;
  if (!WidePath(path, &widePath)) return nullptr;
  return _wfopen(widePath.c_str(), L"rb");
}

bool RemoveFile(const std::string& path) {
  std::wstring widePath;
  if (!WidePath(path, &widePath)) return false;
  if (DeleteFileW(widePath.c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

bool RemoveEmptyFolder(const std::string& path) {
  std::wstring widePath;
  if (!WidePath(path, &widePath)) return false;
  if (RemoveDirectoryW(widePath.c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

FileReadResult ReadFileUpTo(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  std::wstring widePath;
  if (!WidePath(path, &widePath)) return FileReadResult::Missing;
  // Others may write, rename or delete it meanwhile, as they may on Linux.
  const HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    SetErrnoFromSystemError(error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadResult::Missing
                                                                           : FileReadResult::Unreadable;
  }
  FileReadResult result = FileReadResult::Read;
  char chunk[65536];
  for (;;) {
    // One byte beyond the limit tells a file that is too large.
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof chunk - 1, limit - content->size()) + 1);
    DWORD count = 0;
    if (!ReadFile(file, chunk, wanted, &count, nullptr)) {
      SetErrnoFromLastError();
      result = FileReadResult::Unreadable;
      break;
    }
    if (count == 0) break;
    content->append(chunk, count);
    if (content->size() > limit) {
      result = FileReadResult::TooLarge;
      break;
    }
  }
  const int failure = errno;
  CloseHandle(file);
  errno = failure;
  if (result != FileReadResult::Read) content->clear();
  return result;
}

bool MakeFolderChain(const std::string& folder, mode_t) {
  std::wstring wideFolder;
  if (!WidePath(folder, &wideFolder)) return false;
  DWORD firstFailure = ERROR_SUCCESS;
  const auto make = [&](const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return;
    const DWORD failure = GetLastError();
    if (firstFailure == ERROR_SUCCESS && !IsFolder(path)) firstFailure = failure;
  };
  if (!IsFolder(wideFolder)) {
    // Prefixes that are no folder to make ("C:", "\\server") just fail.
    for (size_t separator = folder.find_first_of("/\\", 1); separator != std::string::npos;
         separator = folder.find_first_of("/\\", separator + 1)) {
      std::wstring parent;
      if (WidePath(folder.substr(0, separator), &parent)) make(parent);
    }
    make(wideFolder);
  }
  if (IsFolder(wideFolder)) return true;
  if (firstFailure == ERROR_SUCCESS || firstFailure == ERROR_ALREADY_EXISTS || firstFailure == ERROR_FILE_EXISTS) {
    errno = ENOTDIR;
  } else {
    SetErrnoFromSystemError(firstFailure);
  }
  return false;
}
