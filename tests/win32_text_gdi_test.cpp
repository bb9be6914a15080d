// The GDI text rasteriser: cell heights of the panel fonts, the bitmap's
// layout as glBitmap reads it (bottom row first, rows padded to 32 bits,
// nothing inked past the text), and Cyrillic drawn as its own letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "text_font_support.h"

namespace {

struct Ink {
  int count = 0;
  int lowestRow = -1, highestRow = -1;  // rows counted from the bottom
  int rightmostColumn = -1;
};

Ink InkOf(const MonoTextBitmap& bitmap) {
  Ink ink;
  for (int row = 0; row < bitmap.height; ++row) {
    for (int x = 0; x < bitmap.width; ++x) {
      if (!InkAt(bitmap, x, row)) continue;
      ++ink.count;
      if (ink.lowestRow < 0) ink.lowestRow = row;
      ink.highestRow = row;
      ink.rightmostColumn = std::max(ink.rightmostColumn, x);
    }
  }
  return ink;
}

TEST(Win32Text, PanelFontsHaveTheRequestedCellHeight) {
  struct Case {
    int cellHeight, weight;
  };
  const Case cases[] = {{12, 400}, {14, 400}, {16, 400}, {14, 600}, {18, 600}, {46, 600}, {50, 600}};
  for (const Case& c : cases) {
    Font font("Arial", c.cellHeight, c.weight);
    ASSERT_NE(font.get(), nullptr) << c.cellHeight;
    for (const std::string text : {"", "1234567890AsSDFGyi", "Солнце"}) {
      int width = 0, height = 0;
      ASSERT_TRUE(MeasureText(font.get(), text, &width, &height)) << text;
      // The font mapper rounds ascent and descent each on its own: Wine's
      // gives a cell one pixel taller at some sizes (18 and 50 with
      // Liberation Sans).
      EXPECT_NEAR(height, c.cellHeight, 1) << c.cellHeight << "/" << c.weight << " \"" << text << "\"";
      EXPECT_EQ(Rasterized(font.get(), text).height, height) << c.cellHeight << " \"" << text << "\"";
    }
  }
  Font font("Arial", 16, 400);
  std::string family, style;
  GetTextFontFace(font.get(), &family, &style);
  EXPECT_FALSE(family.empty());
  // Which face the font mapper gave for Arial, for the log.
  RecordProperty("ArialFace", family + " " + style);
  std::printf("Arial is drawn with \"%s\" \"%s\"\n", family.c_str(), style.c_str());
}

// Ink lies inside the measured extent and the padding up to 32 bits stays
// clear, for Latin and Cyrillic text and for a width that is a whole
// multiple of 32 as well as one that is not.
TEST(Win32Text, InkLiesWithinTheExtentAndRowsArePaddedTo32Bits) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  for (const std::string text : {"Sun: 07:00", "Луна: восход", "W", "1234567890AsSDFGyi"}) {
    int width = 0, height = 0;
    ASSERT_TRUE(MeasureText(font.get(), text, &width, &height));
    const MonoTextBitmap bitmap = Rasterized(font.get(), text);
    EXPECT_EQ(bitmap.textWidth, width) << text;
    EXPECT_EQ(bitmap.width % 32, 0) << text;
    EXPECT_GE(bitmap.width, width) << text;
    EXPECT_LT(bitmap.width, width + 32) << text;
    ASSERT_EQ(bitmap.bits.size(), static_cast<size_t>(bitmap.width / 8) * bitmap.height) << text;
    const Ink ink = InkOf(bitmap);
    EXPECT_GT(ink.count, 0) << text;
    EXPECT_LT(ink.rightmostColumn, width) << text;
    // Most of the cell is background.
    EXPECT_LT(ink.count, width * height / 2) << text;
  }
}

// The bottom row comes first: a mark high in the cell lands in the high rows,
// one low in the cell in the low rows.
TEST(Win32Text, RowsRunFromTheBottomUp) {
  Font font("Arial", 32, 400);
  ASSERT_NE(font.get(), nullptr);
  struct Case {
    const char* text;
    bool high;
  };
  for (const Case& c : {Case{"'", true}, Case{"\"", true}, Case{"_", false}, Case{",", false}, Case{"Ё", true}}) {
    const MonoTextBitmap bitmap = Rasterized(font.get(), c.text);
    const Ink ink = InkOf(bitmap);
    ASSERT_GT(ink.count, 0) << c.text;
    if (c.high) {
      EXPECT_GT(ink.highestRow, bitmap.height * 2 / 3) << c.text;
      // The apostrophe and the quote mark have nothing low in the cell.
      if (c.text[0] != '\xD0') {
        EXPECT_GT(ink.lowestRow, bitmap.height / 2) << c.text;
      }
    } else {
      EXPECT_LT(ink.highestRow, bitmap.height / 2) << c.text;
    }
  }
}

// Cyrillic letters draw as themselves, not as the box of a character the
// font lacks.
TEST(Win32Text, CyrillicLettersAreDrawnAsTheirOwnGlyphs) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  const MonoTextBitmap missing = Rasterized(font.get(), "\u0378");
  const MonoTextBitmap de = Rasterized(font.get(), "Д");
  const MonoTextBitmap zhe = Rasterized(font.get(), "Ж");
  const MonoTextBitmap latinA = Rasterized(font.get(), "A");
  const MonoTextBitmap cyrillicA = Rasterized(font.get(), "А");
  EXPECT_NE(de.bits, zhe.bits);
  EXPECT_NE(de.bits, missing.bits);
  EXPECT_NE(zhe.bits, missing.bits);
  // The Cyrillic A is drawn like the Latin one in this face.
  EXPECT_EQ(cyrillicA.bits, latinA.bits);
}

TEST(Win32Text, MalformedTextAndMissingFontsAreRefused) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  int width = 0, height = 0;
  MonoTextBitmap bitmap;
  for (const std::string text : {"ab\xD0", "\xFF", "\xC0\xAF"}) {
    EXPECT_FALSE(MeasureText(font.get(), text, &width, &height)) << text;
    EXPECT_FALSE(RasterizeText(font.get(), text, &bitmap)) << text;
  }
  EXPECT_FALSE(MeasureText(nullptr, "a", &width, &height));
  EXPECT_FALSE(RasterizeText(nullptr, "a", &bitmap));
  EXPECT_EQ(OpenTextFont("Arial", 0, 400), nullptr);
}

TEST(Win32Text, EmptyTextHasNoWidthAndNoBits) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  const MonoTextBitmap bitmap = Rasterized(font.get(), "");
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.textWidth, 0);
  EXPECT_EQ(bitmap.height, 16);
  EXPECT_TRUE(bitmap.bits.empty());
}

}  // namespace
