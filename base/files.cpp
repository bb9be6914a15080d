#include "base/files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int MAX_LINK_HOPS = 40;

// Names already taken beside the target are retried with others; only
// temporaries of killed writers, or a name that happens to repeat, take them.
constexpr int MAX_TEMPORARY_NAME_ATTEMPTS = 100;

constexpr char NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NAME_SUFFIX_LENGTH = 8;

// Everything up to and including the last '/', "" for a bare name.
std::string FolderPrefix(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The path of the file a chain of symbolic links at `path` ends in; `path`
// itself when it is no link or nothing is there. False, with errno set, when
// a link cannot be read or the chain does not end.
bool FollowLinks(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
    std::string linked;
    if (!ReadSymbolicLink(current, &linked) && (errno == EINVAL || errno == ENOENT)) {
      *target = current;
      return true;
    }
    if (linked.empty()) return false;
    current = linked[0] == '/' ? linked : FolderPrefix(current) + linked;
  }
  errno = ELOOP;
  return false;
}

// A name nobody can foresee is not needed, since O_EXCL never opens what is
// there; one that differs between processes and calls keeps retries rare.
std::string TemporaryNameSuffix(int attempt) {
  static std::atomic<unsigned> counter = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t mix = uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 30 ^ uint64_t(getpid()) << 40 ^
                 uint64_t(++counter) << 20 ^ uint64_t(attempt);
  mix = (mix ^ mix >> 31) * 0x9E3779B97F4A7C15ull;
  std::string suffix;
  for (int i = 0; i < NAME_SUFFIX_LENGTH; ++i, mix /= sizeof NAME_LETTERS - 1) {
    suffix.push_back(NAME_LETTERS[mix % (sizeof NAME_LETTERS - 1)]);
  }
  return suffix;
}

// A new name beside `target` for the attempt: ".<name>.<suffix>".
std::string TemporaryPathBeside(const std::string& target, int attempt) {
  const std::string prefix = FolderPrefix(target);
  return prefix + "." + target.substr(prefix.size()) + "." + TemporaryNameSuffix(attempt);
}

// Creates a file of a new name beside `target` with the permission bits
// `createMode` less the umask, its name recorded in `unfinished` (when given)
// before any signal can see the file. -1, with errno set, when none can be
// made.
int CreateTemporaryBeside(const std::string& target, mode_t createMode, std::string* temporaryPath,
                          UnfinishedFile* unfinished) {
  for (int attempt = 0; attempt < MAX_TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    *temporaryPath = TemporaryPathBeside(target, attempt);
    if (unfinished == nullptr) {
      const int fd = open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
      if (fd >= 0 || errno != EEXIST) return fd;
      continue;
    }
    if (temporaryPath->size() >= sizeof unfinished->path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved);
    std::memcpy(unfinished->path, temporaryPath->c_str(), temporaryPath->size() + 1);
    const int fd = open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    const int failure = errno;
    unfinished->present = fd >= 0;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = failure;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The temporary has its final name, or is gone.
void Finish(UnfinishedFile* unfinished) {
  if (unfinished != nullptr) unfinished->present = 0;
}

// Once the new name is in place, its folder entry reaches the disk too; the
// file is replaced whatever this says, so a failure changes no result.
void SyncFolderOf(const std::string& path) {
  const std::string prefix = FolderPrefix(path);
  const int fd = open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Removes the temporary after a failure, keeping the failure's errno.
void RemoveTemporary(const std::string& temporaryPath) {
  const int failure = errno;
  unlink(temporaryPath.c_str());
  errno = failure;
}

FileReplaceResult Abandon(const std::string& temporaryPath, UnfinishedFile* unfinished, FileReplaceResult result) {
  RemoveTemporary(temporaryPath);
  Finish(unfinished);
  return result;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) {
      errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

void RemoveUnfinishedFile(UnfinishedFile* file) {
  if (file->present) unlink(file->path);
}

FileReplaceResult ReplaceWholeFile(const std::string& path, std::initializer_list<std::string_view> pieces, mode_t mode,
                              ReplacedFileMode rule, UnfinishedFile* unfinished) {
  std::string target;
  if (!FollowLinks(path, &target)) return FileReplaceResult::NotCreated;
  struct stat existing;
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return FileReplaceResult::NotCreated;
  // A file put in place of a device or a pipe would take the name from
  // whatever reads or writes it there (a unit masked by a link to /dev/null).
  if (exists && !S_ISREG(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : ENOTSUP;
    return FileReplaceResult::NotCreated;
  }

  // A file that takes bits other than its own is private until it has them.
  const bool takesOwnBits = rule == ReplacedFileMode::KeepExisting && !exists;
  const mode_t bits = rule == ReplacedFileMode::KeepExisting && exists ? existing.st_mode & 07777 : mode;
  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(target, takesOwnBits ? mode : 0600, &temporaryPath, unfinished);
  if (fd < 0) return FileReplaceResult::NotCreated;
  bool written = takesOwnBits || fchmod(fd, bits) == 0;
  for (std::string_view piece : pieces) written = written && WriteAll(fd, piece);
  if (!written || fsync(fd) != 0) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return Abandon(temporaryPath, unfinished, FileReplaceResult::NotWritten);
  }
  if (close(fd) != 0) return Abandon(temporaryPath, unfinished, FileReplaceResult::NotWritten);
  if (rename(temporaryPath.c_str(), target.c_str()) != 0) {
    return Abandon(temporaryPath, unfinished, FileReplaceResult::NotCreated);
  }
  Finish(unfinished);
  SyncFolderOf(target);
  return FileReplaceResult::Replaced;
}

bool ReadSymbolicLink(const std::string& path, std::string* target) {
  target->clear();
  char link[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), link, sizeof link);
  if (length < 0) return false;
  if (static_cast<size_t>(length) == sizeof link) {
    errno = ENAMETOOLONG;
    return false;
  }
  target->assign(link, static_cast<size_t>(length));
  return true;
}

bool ReplaceSymbolicLink(const std::string& path, const std::string& target) {
  std::string temporaryPath;
  for (int attempt = 0; attempt < MAX_TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    temporaryPath = TemporaryPathBeside(path, attempt);
    if (symlink(target.c_str(), temporaryPath.c_str()) == 0) break;
    if (errno != EEXIST) return false;
    temporaryPath.clear();
  }
  if (temporaryPath.empty()) return false;
  if (rename(temporaryPath.c_str(), path.c_str()) != 0) {
    RemoveTemporary(temporaryPath);
    return false;
  }
  SyncFolderOf(path);
  return true;
}

// Opened without waiting: a pipe by that name would otherwise hold the caller
// until something writes to it.
bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular;
}

std::FILE* OpenFileToRead(const std::string& path) {
  // "e": the descriptor is not handed to programs this process starts.
  return std::fopen(path.c_str(), "rbe");
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

FileReadResult ReadFileUpTo(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Unreadable;
  FileReadResult result = FileReadResult::Read;
  char chunk[65536];
  for (;;) {
    // One byte beyond the limit tells a file that is too large.
    const size_t wanted = std::min(sizeof chunk - 1, limit - content->size()) + 1;
    const ssize_t count = read(fd, chunk, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) result = FileReadResult::Unreadable;
    if (count <= 0) break;
    content->append(chunk, static_cast<size_t>(count));
    if (content->size() > limit) {
      result = FileReadResult::TooLarge;
      break;
    }
  }
  const int failure = errno;
  close(fd);
  errno = failure;
  if (result != FileReadResult::Read) content->clear();
  return result;
}

bool MakeFolderChain(const std::string& folder, mode_t mode) {
  struct stat status;
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  int firstFailure = 0;
  const auto make = [&](const std::string& path) {
    if (mkdir(path.c_str(), mode) == 0) return;
    const int failure = errno;
    if (firstFailure == 0 && !(stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) firstFailure = failure;
  };
  if (stat(folder.c_str(), &status) != 0) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
      make(folder.substr(0, slash));
    }
    make(folder);
  }
  if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  errno = firstFailure != 0 && firstFailure != EEXIST ? firstFailure : ENOTDIR;
  return false;
}
