// The texture BMP reader on arbitrary files: the headers, the pixel read and
// the texel arrays built from what was read. Beyond what the sanitizers catch:
// a header it accepts has sides within the limit, and the texel arrays have
// exactly the size the header gives.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screensaver/render/bmp_image.h"

namespace {

// Images the reader accepts may still be too large to build in a fuzzing run.
constexpr size_t MAX_FUZZED_TEXELS = 1 << 22;

std::string InputPath() {
  static const std::string path = "/tmp/velmora-bmp-fuzz-" + std::to_string(getpid()) + ".bmp";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  BmpSize header;
  if (!ReadBmpHeader(path.c_str(), &header)) return 0;
  if (header.width <= 0 || header.height <= 0 || header.width > BMP_MAX_SIDE || header.height > BMP_MAX_SIDE) abort();
  const size_t texels = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
  if (texels > MAX_FUZZED_TEXELS) return 0;
  std::vector<unsigned char> buffer(BmpPixelBytes(header));
  if (buffer.size() != texels * 3) abort();
  const size_t count = ReadBmpPixels(path.c_str(), buffer.data(), buffer.size());
  if (count > buffer.size()) abort();
  std::vector<unsigned char> copy = buffer;
  MakeAlphaTexelsInPlace(copy.data(), count, header);
  MakeRgbTexelsInPlace(buffer.data(), count, header);
  return 0;
}
