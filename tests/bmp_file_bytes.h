// Texture files for tests: a 24-bit BMP as the installer writes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

inline void PutLittleEndian32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 54 bytes of headers for width x height, then `pixelBytes` (blue, green,
// red, bottom row first), which may be shorter or longer than the header promises.
inline std::vector<unsigned char> BmpFileBytes(int32_t width, int32_t height,
                                               const std::vector<unsigned char>& pixelBytes) {
  std::vector<unsigned char> bytes(54 + pixelBytes.size(), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian32(bytes, 2, static_cast<uint32_t>(54 + pixelBytes.size()));
  PutLittleEndian32(bytes, 10, 54);
  PutLittleEndian32(bytes, 14, 40);
  PutLittleEndian32(bytes, 18, static_cast<uint32_t>(width));
  PutLittleEndian32(bytes, 22, static_cast<uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  std::copy(pixelBytes.begin(), pixelBytes.end(), bytes.begin() + 54);
  return bytes;
}
