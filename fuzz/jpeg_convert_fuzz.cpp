// The installer's texture conversion on arbitrary bytes: the JPEG file it is
// given, from the first byte to the BMP it writes. Beyond what the sanitizers
// catch, a conversion must leave either a whole BMP of the size its header
// states or no file at all.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/texture_convert.h"

namespace {

std::string g_folder;

uint32_t LittleEndian32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// True when the file holds exactly the headers and the pixel array they state.
bool IsWholeBmp(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t headers[54];
  bool whole = fread(headers, 1, sizeof headers, file) == sizeof headers;
  struct stat status;
  whole = whole && fstat(fileno(file), &status) == 0 && uint64_t(status.st_size) == LittleEndian32(headers + 2) &&
          LittleEndian32(headers + 2) == 54 + LittleEndian32(headers + 34);
  fclose(file);
  return whole;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libjpeg's memory ceiling (the library reads JPEGMEM): a few bytes of header
  // can claim a 16384 x 16384 image, whose buffers would only measure the
  // machine, not find faults. Beyond it decoding fails, as on a small machine.
  setenv("JPEGMEM", "64M", 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-jpeg-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) abort();
  g_folder = pattern;
  atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string jpegPath = g_folder + "/input.jpg";
  std::string bmpPath = g_folder + "/output.bmp";
  FILE* jpeg = fopen(jpegPath.c_str(), "wb");
  if (jpeg == nullptr || fwrite(data, 1, size, jpeg) != size || fclose(jpeg) != 0) abort();
  std::string error;
  int result = ConvertJpegToBmp(jpegPath, bmpPath, TEXTURE_BITS_PER_PIXEL, &error);
  bool bmpExists = access(bmpPath.c_str(), F_OK) == 0;
  if (result == TEXTURE_CONVERTED ? !IsWholeBmp(bmpPath) : bmpExists || error.empty()) abort();
  unlink(bmpPath.c_str());
  return 0;
}
