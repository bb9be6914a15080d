#include "tools/png_write.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// The temporary file being written, for RemoveUnfinishedPng; its name is
// set before the flag, and the flag cleared once the file has its name.
char unfinishedPath[PATH_MAX];
volatile sig_atomic_t haveUnfinished = 0;

// Writes the picture to a new temporary file beside `path`, whose name is
// then in unfinishedPath. With signals held while it is made, so that the
// file never exists without its name being known to RemoveUnfinishedPng.
bool WriteTemporary(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
                    std::string* error) {
  const std::string pattern = path + ".XXXXXX";
  if (pattern.size() >= sizeof unfinishedPath) {
    *error = "the name is too long: " + path;
    return false;
  }
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  std::memcpy(unfinishedPath, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(unfinishedPath);
  haveUnfinished = fd >= 0;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (fd < 0) {
    *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // mkstemp's 0600 is for the temporary name only
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    RemoveUnfinishedPng();
    haveUnfinished = 0;
    *error = "cannot write " + std::string(unfinishedPath) + ": " + std::strerror(errno);
    return false;
  }
  std::string reason;
  bool written = WritePng(file, rgba, width, height, &reason);
  if (written && (std::fflush(file) != 0 || fsync(fd) != 0)) {
    written = false;
    reason = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = std::strerror(errno);
  }
  if (!written) {
    RemoveUnfinishedPng();
    haveUnfinished = 0;
    *error = "cannot write " + path + ": " + reason;
  }
  return written;
}

}  // namespace

bool WritePng(std::FILE* file, const std::vector<unsigned char>& rgba, int width, int height, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, IgnorePngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    *error = "libpng could not start";
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte of each pixel
  for (int row = 0; row < height; ++row) png_write_row(png, &rgba[static_cast<size_t>(row) * width * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}


bool ReplaceWithPng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
                    std::string* error) {
  if (!WriteTemporary(path, rgba, width, height, error)) return false;
  const bool renamed = rename(unfinishedPath, path.c_str()) == 0;
  if (!renamed) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    RemoveUnfinishedPng();
  }
  haveUnfinished = 0;
  return renamed;
}

bool AddPngUnderNewName(const std::string& stem, const std::vector<unsigned char>& rgba, int width, int height,
                        std::string* path, std::string* error) {
  if (!WriteTemporary(stem, rgba, width, height, error)) return false;
  // A second name made with link() is never one that exists already, where
  // rename() would replace it.
  bool named = false;
  int failure = EEXIST;
  for (int number = 1; !named && failure == EEXIST; ++number) {
    *path = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".png";
    named = link(unfinishedPath, path->c_str()) == 0;
    failure = named ? 0 : errno;
  }
  if (!named) *error = "cannot write " + *path + ": " + std::strerror(failure);
  RemoveUnfinishedPng();
  haveUnfinished = 0;
  return named;
}

void RemoveUnfinishedPng() {
  if (haveUnfinished) unlink(unfinishedPath);
}
