// Reading the texture BMP files and building the texel arrays of the scene's
// four textures. No OpenGL here, so the readers can be tested and fuzzed alone.
//
// The files are the installer's variant: a 14-byte file header (pixel offset
// at bytes 10..13), a 40-byte information header (signed width at 4, height
// at 8), then 3 bytes per pixel, blue, green, red, bottom row first, rows
// unpadded for the widths shipped. Signature, depth and compression are not
// checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int BMP_FILE_HEADER_SIZE = 14;
inline constexpr int BMP_INFO_HEADER_SIZE = 40;
// Larger sides are taken for a damaged header rather than allocated.
inline constexpr int32_t BMP_MAX_SIDE = 16384;

struct BmpSize {
  int32_t width = 0, height = 0;
};

// Reads the two headers. False when the file does not open, is shorter than
// the headers, or gives a width or height that is zero, negative or beyond
// BMP_MAX_SIDE: such a file counts as unreadable.
bool ReadBmpHeader(const char* path, BmpSize* size);

// Reads up to `capacity` bytes of pixel data, from the pixel offset to the end
// of the file, into the buffer. Returns the number of bytes read; 0 when the
// file does not open or the offset lies beyond its end.
size_t ReadBmpPixels(const char* path, unsigned char* buffer, size_t capacity);

// The pixel bytes the texels of an image of that size are made from:
// width x height x 3; further bytes of the file go unread.
size_t BmpPixelBytes(const BmpSize& size);

inline constexpr int RIM_WIDTH = 1024, RIM_HEIGHT = 512;
inline constexpr int GLOW_WIDTH = 32, GLOW_HEIGHT = 16;

// Alpha of each row of the atmosphere rim (RIM_HEIGHT rows): 0 in the middle,
// rising to 50 near a fifth of the way out and back to 0 at two fifths.
void MakeRimAlpha(unsigned char (&alpha)[RIM_HEIGHT]);

// Alpha of each row of the flare's glow (GLOW_HEIGHT rows): 16, 14, ... 0 ... 14.
void MakeGlowAlpha(unsigned char (&alpha)[GLOW_HEIGHT]);

// The Earth's and the night map's opaque colour: turns `pixels`, BmpPixelBytes
// of `size` whose first `byteCount` hold BMP pixel bytes (blue, green, red),
// into RGB texels in place. What no byte was read for, the rest of a started
// triple included, becomes black, whatever the buffer held.
void MakeRgbTexelsInPlace(unsigned char* pixels, size_t byteCount, const BmpSize& size);

// The clouds' opacity: turns `pixels`, BmpPixelBytes of `size` whose first
// `byteCount` hold BMP pixel bytes (blue, green, red), into one alpha texel a
// pixel at their start, the first byte of each, so that a grey image's
// brightness becomes its opacity (their colour is the light's alone). One
// texel per started triple; texels without data are clear, whatever the
// buffer held.
void MakeAlphaTexelsInPlace(unsigned char* pixels, size_t byteCount, const BmpSize& size);

// RGBA texels of one colour whose alpha varies by row.
std::vector<unsigned char> RowAlphaTexels(const unsigned char* rowAlpha, int width, int height, unsigned char red,
                                          unsigned char green, unsigned char blue);
