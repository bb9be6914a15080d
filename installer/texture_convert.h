// The installer's texture conversion: the JPEG textures of the payload become
// the 24-bit BMP files the screen saver reads, with their colours first reduced
// to at most 256 by libjpeg's two-pass quantiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The payload's texture JPEGs and the BMP files made from them, in the order
// they are converted; both are names within one folder.
struct TextureFileNames {
  const char* jpeg;
  const char* bmp;
};
inline constexpr TextureFileNames TEXTURE_FILES[] = {
    {"earth.jpg", "earth.bmp"},
    {"clouds.jpg", "clouds.bmp"},
    {"earth_small.jpg", "earth_small.bmp"},
    {"clouds_small.jpg", "clouds_small.bmp"},
    {"night.jpg", "night.bmp"},
    {"night_small.jpg", "night_small.bmp"},
};

inline constexpr int TEXTURE_BITS_PER_PIXEL = 24;

// Larger images are refused: their BMP would approach the 2^31 bytes that the
// header's signed 32-bit fields can state, and a texture needs far less.
inline constexpr int MAX_TEXTURE_SIDE = 16384;

// Results of ConvertJpegToBmp. Whenever the result is not TEXTURE_CONVERTED the
// BMP path is left as it was: an older file there is neither replaced nor removed.
inline constexpr int TEXTURE_CONVERTED = 1;
inline constexpr int TEXTURE_JPEG_NOT_OPENED = -1;
// Not a JPEG, damaged or cut short (any libjpeg warning counts), or larger
// than MAX_TEXTURE_SIDE on a side.
inline constexpr int TEXTURE_JPEG_DAMAGED = -2;
// The BMP could not be written: no room, no permission, a folder that does not
// exist, or a bit depth other than 24.
inline constexpr int TEXTURE_BMP_NOT_WRITTEN = -3;

struct QuantizedImage {
  int width = 0;
  int height = 0;
  // One palette index a pixel, rows from the top of the image down, unpadded.
  std::unique_ptr<uint8_t[]> indices;
  int colorCount = 0;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
};

// 3 × width rounded up to a multiple of 4: the bytes of one BMP pixel row.
uint32_t BmpRowStride(int width);

// Decodes an open JPEG file to at most 256 colours (Floyd–Steinberg dithered).
// On failure `image` is left empty and `error` says why. libjpeg pads a file
// that ends early and only warns about it, so the first warning of any kind
// ends decoding as a failure: an image built on guessed data would be kept as a
// broken texture.
bool DecodeJpegQuantized(FILE* file, QuantizedImage* image, std::string* error);

// Converts one JPEG into a 24-bit BMP (`bitsPerPixel` must be 24), returning one
// of the TEXTURE_ results and, unless converted, a one-line reason in `error`.
// The BMP replaces any file at `bmpPath` as a whole (base/files.h), so a reader
// never sees half a file; an older BMP keeps its mode, a new one gets 0666
// less the umask.
int ConvertJpegToBmp(const std::string& jpegPath, const std::string& bmpPath, int bitsPerPixel,
                     std::string* error);
