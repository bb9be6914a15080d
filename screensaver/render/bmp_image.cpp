/*
 * Turns BMP files and computed alpha ramps into texel arrays, without touching OpenGL.
 * ReadBmpHeader comes first: its checked size gives BmpPixelBytes, the room a buffer needs.
 * ReadBmpPixels fills that buffer, and its byte count goes to one of the in-place converters,
 * which blanks whatever a short file left out. The rim and glow alphas need no file;
 * RowAlphaTexels spreads such a ramp over a whole image.
 */
#include "screensaver/render/bmp_image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/files.h"

namespace {

constexpr int PIXEL_OFFSET_POSITION = 10;
// Counted from the start of the information header, unlike the pixel offset: the width lies at
// file byte 14 + 4 = 18.
constexpr int WIDTH_POSITION = 4;
constexpr int HEIGHT_POSITION = 8;

int32_t LittleEndian32(const unsigned char* bytes) {
  // Joined as unsigned, since shifting a byte of 128 or more into the top of an int would
  // overflow; FF FF FF FF comes out as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// Runs `body` with the file open for reading, closing it afterwards.
template <typename Body>
bool WithFile(const char* path, Body body) {
  std::FILE* file = OpenFileToRead(path);
  if (!file) return false;
  const bool result = body(file);
  std::fclose(file);
  return result;
}

}  // namespace

bool ReadBmpHeader(const char* path, BmpSize* size) {
  unsigned char headers[BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE];
  BmpSize read;
  const bool ok = WithFile(path, [&](std::FILE* file) {
    return std::fread(headers, 1, sizeof headers, file) == sizeof headers;
  });
  if (!ok) return false;
  read.width = LittleEndian32(headers + BMP_FILE_HEADER_SIZE + WIDTH_POSITION);
  read.height = LittleEndian32(headers + BMP_FILE_HEADER_SIZE + HEIGHT_POSITION);
  // The side limit also keeps BmpPixelBytes within 32 bits: 16384 x 16384 x 3 = 805306368.
  if (read.width <= 0 || read.height <= 0 || read.width > BMP_MAX_SIDE || read.height > BMP_MAX_SIDE) return false;
  *size = read;
  return true;
}

size_t ReadBmpPixels(const char* path, unsigned char* buffer, size_t capacity) {
  size_t count = 0;
  // The result can be ignored: count stays 0 on every early return.
  WithFile(path, [&](std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long fileSize = std::ftell(file);
    unsigned char fileHeader[BMP_FILE_HEADER_SIZE];
    if (fileSize < 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader) {
      return false;
    }
    const long offset = static_cast<uint32_t>(LittleEndian32(fileHeader + PIXEL_OFFSET_POSITION));
    if (offset >= fileSize || std::fseek(file, offset, SEEK_SET) != 0) return false;
    const size_t available = static_cast<size_t>(fileSize - offset);
    count = std::fread(buffer, 1, available < capacity ? available : capacity, file);
    return true;
  });
  return count;
}

size_t BmpPixelBytes(const BmpSize& size) {
  return static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3;
}

void MakeRimAlpha(unsigned char (&alpha)[RIM_HEIGHT]) {
  const double h = RIM_HEIGHT / 2;
  for (int i = 0; i < RIM_HEIGHT; ++i) {
    const double c = std::fabs(i - h) / h;
    double b = c > 0.2 ? 0.4 - c : c;
    // Beyond two fifths the ramp goes negative, -0.6 at row 0, which an unsigned char cannot hold.
    if (b < 0) b = 0;
    alpha[i] = static_cast<unsigned char>(std::trunc(b * 255));
  }
}

void MakeGlowAlpha(unsigned char (&alpha)[GLOW_HEIGHT]) {
  const double h = GLOW_HEIGHT / 2;
  for (int i = 0; i < GLOW_HEIGHT; ++i) alpha[i] = static_cast<unsigned char>(std::trunc(std::fabs(i - h) / h * 16));
}

void MakeRgbTexelsInPlace(unsigned char* pixels, size_t byteCount, const BmpSize& size) {
  const size_t bytes = BmpPixelBytes(size);
  const size_t read = byteCount < bytes ? byteCount : bytes;
  // Must precede the swap, which reads a started triple whole: with 4 bytes read, bytes 4 and 5
  // are already 0.
  std::memset(pixels + read, 0, bytes - read);
  for (size_t i = 0; i < read; i += 3) std::swap(pixels[i], pixels[i + 2]);
}

void MakeAlphaTexelsInPlace(unsigned char* pixels, size_t byteCount, const BmpSize& size) {
  const size_t texels = BmpPixelBytes(size) / 3;
  // Rounded up, so 4 bytes give two texels.
  const size_t started = (byteCount + 2) / 3;
  const size_t read = started < texels ? started : texels;
  // Texel i moves down from byte 3i, which no earlier texel has overwritten.
  for (size_t i = 0; i < read; ++i) pixels[i] = pixels[3 * i];
  // Only after the loop, because this range still held source bytes of later texels.
  std::memset(pixels + read, 0, texels - read);
}

std::vector<unsigned char> RowAlphaTexels(const unsigned char* rowAlpha, int width, int height, unsigned char red,
                                          unsigned char green, unsigned char blue) {
  // rowAlpha must hold at least height entries.
  std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      unsigned char* t = &texels[(static_cast<size_t>(row) * width + column) * 4];
      t[0] = red;
      t[1] = green;
      t[2] = blue;
      t[3] = rowAlpha[row];
    }
  }
  return texels;
}
