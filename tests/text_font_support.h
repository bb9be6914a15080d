// What the tests of the text rasterisers share, whichever system's rasteriser
// is linked: a font opened for one test, and the bitmap read bit by bit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_raster.h"

// Opens a font for one test and closes it after.
class Font {
 public:
  Font(const char* family, int cellHeight, int weight) : font_(OpenTextFont(family, cellHeight, weight)) {}
  ~Font() { CloseTextFont(font_); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  TextFont* get() const { return font_; }

 private:
  TextFont* font_;
};

inline bool InkAt(const MonoTextBitmap& bitmap, int x, int rowFromBottom) {
  const unsigned char byte = bitmap.bits[static_cast<size_t>(rowFromBottom) * (bitmap.width / 8) + x / 8];
  return (byte & (0x80 >> (x % 8))) != 0;
}

inline MonoTextBitmap Rasterized(TextFont* font, const std::string& text) {
  MonoTextBitmap bitmap;
  EXPECT_TRUE(RasterizeText(font, text, &bitmap)) << text;
  return bitmap;
}
