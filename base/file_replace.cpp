#include "base/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

FileReplaceResult ReplaceFile(const std::string& path, std::span<const unsigned char> bytes, mode_t mode) {
  // A dot in front keeps a file left by a killed installer out of listings.
  const size_t nameStart = path.rfind('/') + 1;
  std::string temporaryPath = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".XXXXXX";
  const int fd = mkostemp(temporaryPath.data(), O_CLOEXEC);
  if (fd < 0) return FileReplaceResult::NotCreated;
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written) {
    unlink(temporaryPath.c_str());
    return FileReplaceResult::NotWritten;
  }
  if (rename(temporaryPath.c_str(), path.c_str()) != 0) {
    unlink(temporaryPath.c_str());
    return FileReplaceResult::NotCreated;
  }
  return FileReplaceResult::Replaced;
}
