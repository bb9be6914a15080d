#include "tools/png_write.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "base/files.h"

namespace {

// The temporary of the write in progress, for RemoveUnfinishedPng.
UnfinishedFile unfinishedPng = {};

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// The whole PNG file of the picture into *bytes.
bool EncodePng(const std::vector<unsigned char>& rgba, int width, int height, std::string* bytes, std::string* error) {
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
  png_set_write_fn(png, bytes, AppendToBytes, FlushNothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte of each pixel
  for (int row = 0; row < height; ++row) png_write_row(png, &rgba[static_cast<size_t>(row) * width * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool ReplaceWithPng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
                    std::string* error) {
  std::string bytes;
  std::string reason;
  if (!EncodePng(rgba, width, height, &bytes, &reason)) {
    *error = "cannot write " + path + ": " + reason;
    return false;
  }
  if (ReplaceWholeFile(path, {bytes}, 0666, ReplacedFileMode::KeepExisting, &unfinishedPng) !=
      FileReplaceResult::Replaced) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The names are tried in turn; two writers of one stem at the same moment
// make the same picture, so the one that comes second may as well replace
// the other's.
bool AddPngUnderNewName(const std::string& stem, const std::vector<unsigned char>& rgba, int width, int height,
                        std::string* path, std::string* error) {
  struct stat facts;
  for (int number = 1;; ++number) {
    *path = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".png";
    if (lstat(path->c_str(), &facts) != 0 && errno == ENOENT) break;
  }
  return ReplaceWithPng(*path, rgba, width, height, error);
}

void RemoveUnfinishedPng() { RemoveUnfinishedFile(&unfinishedPng); }
