#include "platform/text/text_raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text_font_support.h"

namespace {

// The rows, counted from the bottom, that hold ink.
std::vector<int> InkRows(const MonoTextBitmap& bitmap) {
  std::vector<int> rows;
  for (int row = 0; row < bitmap.height; ++row) {
    for (int x = 0; x < bitmap.width; ++x) {
      if (InkAt(bitmap, x, row)) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

int MeasuredWidth(TextFont* font, const std::string& text) {
  int width = -1;
  int height = -1;
  EXPECT_TRUE(MeasureText(font, text, &width, &height)) << text;
  return width;
}

// U+0378 is unassigned, so no font has it: it always draws as the
// missing-glyph box, which tells boxes from real glyphs.
const std::string MISSING_CHARACTER = "\u0378";

TEST(TextFont, ArialResolvesToTheMetricCompatibleFaceOfTheWeight) {
  struct Case {
    int weight;
    const char* style;
  };
  // 600 lies nearer bold than regular, as a Windows font mapper judges it.
  for (const Case& c : {Case{400, "Regular"}, Case{600, "Bold"}, Case{700, "Bold"}}) {
    Font font("Arial", 16, c.weight);
    ASSERT_NE(font.get(), nullptr) << c.weight;
    std::string family;
    std::string style;
    GetTextFontFace(font.get(), &family, &style);
    EXPECT_EQ(family, "Liberation Sans") << c.weight;
    EXPECT_EQ(style, c.style) << c.weight;
  }
}

TEST(TextFont, TextHeightIsTheRequestedCellHeightForThePanelFonts) {
  struct Case {
    int cellHeight;
    int weight;
  };
  const Case cases[] = {{12, 400}, {14, 400}, {16, 400}, {14, 600}, {18, 600}, {46, 600}, {50, 600}};
  for (const Case& c : cases) {
    Font font("Arial", c.cellHeight, c.weight);
    ASSERT_NE(font.get(), nullptr) << c.cellHeight;
    for (const std::string text : {"", "1234567890AsSDFGyi", "Солнце"}) {
      int width = 0;
      int height = 0;
      ASSERT_TRUE(MeasureText(font.get(), text, &width, &height));
      EXPECT_EQ(height, c.cellHeight) << c.cellHeight << "/" << c.weight << " \"" << text << "\"";
      EXPECT_EQ(Rasterized(font.get(), text).height, c.cellHeight) << c.cellHeight << "/" << c.weight;
    }
  }
}

TEST(TextFont, NoFontsGiveNoFont) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path config = std::filesystem::path(testing::TempDir()) / "velmora_no_fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  // The font configuration is read once per process, so a fresh one runs it.
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        std::exit(OpenTextFont("Arial", 16, 400) == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  std::filesystem::remove(config);
}

TEST(TextMeasure, WidthIsTheSumOfTheCharactersAdvancesWithoutKerning) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  // "AV" and "To" are kerned pairs; the apostrophe's advance is wider than its
  // ink.
  for (const std::string text : {"AB", "AV", "To", "'", "Солнце", "10:00:00\u202FAM", "00° 30' 00\""}) {
    int sum = 0;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = start + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      sum += MeasuredWidth(font.get(), text.substr(start, end - start));
      start = end;
    }
    EXPECT_EQ(MeasuredWidth(font.get(), text), sum) << text;
  }
  EXPECT_GT(MeasuredWidth(font.get(), "00:00   высота "), MeasuredWidth(font.get(), "00:00"));
}

TEST(TextMeasure, EmptyTextHasNoWidthAndNoBitmap) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  EXPECT_EQ(MeasuredWidth(font.get(), ""), 0);
  const MonoTextBitmap bitmap = Rasterized(font.get(), "");
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.textWidth, 0);
  EXPECT_TRUE(bitmap.bits.empty());
}

TEST(TextMeasure, MalformedTextAndNoFontAreRefused) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  int width = 0;
  int height = 0;
  MonoTextBitmap bitmap;
  // A cut-off sequence, a byte that starts none, an overlong "/".
  for (const std::string text : {"ab\xD0", "\xFF", "\xC0\xAF"}) {
    EXPECT_FALSE(MeasureText(font.get(), text, &width, &height));
    EXPECT_FALSE(RasterizeText(font.get(), text, &bitmap));
  }
  EXPECT_FALSE(MeasureText(nullptr, "a", &width, &height));
  EXPECT_FALSE(RasterizeText(nullptr, "a", &bitmap));
}

TEST(TextBitmap, RowsArePaddedTo32BitsAndOnlyTheTextIsInked) {
  struct Case {
    int cellHeight;
    int weight;
    const char* text;
  };
  // "'" is narrower than a byte, so ink in the wrong bit order lands in the
  // padding. At 50 pixels "_" and "j" reach past their advances on both sides.
  const Case cases[] = {{16, 400, "'"},  {16, 400, "1234567890AsSDFGyi"}, {50, 400, "_"},
                        {50, 400, "j_"}, {50, 600, "10:00:00"},           {12, 400, "Солнце"}};
  for (const Case& c : cases) {
    Font font("Arial", c.cellHeight, c.weight);
    ASSERT_NE(font.get(), nullptr);
    const MonoTextBitmap bitmap = Rasterized(font.get(), c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bitmap.textWidth, MeasuredWidth(font.get(), c.text));
    EXPECT_EQ(bitmap.width % 32, 0);
    EXPECT_GE(bitmap.width, bitmap.textWidth);
    EXPECT_LT(bitmap.width, bitmap.textWidth + 32);
    ASSERT_EQ(bitmap.bits.size(), static_cast<size_t>(bitmap.width / 8 * bitmap.height));
    EXPECT_FALSE(InkRows(bitmap).empty());
    for (int row = 0; row < bitmap.height; ++row) {
      for (int x = bitmap.textWidth; x < bitmap.width; ++x) {
        EXPECT_FALSE(InkAt(bitmap, x, row)) << "padding inked at x " << x << ", row " << row;
      }
    }
  }
}

TEST(TextBitmap, FirstRowIsTheBottomAndTheBaselineLiesAtTheAscent) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  const std::vector<int> underscore = InkRows(Rasterized(font.get(), "_"));
  const std::vector<int> period = InkRows(Rasterized(font.get(), "."));
  const std::vector<int> apostrophe = InkRows(Rasterized(font.get(), "'"));
  ASSERT_FALSE(underscore.empty());
  ASSERT_FALSE(period.empty());
  ASSERT_FALSE(apostrophe.empty());
  // The underscore hangs below the baseline, the period sits on it, and the
  // apostrophe stands near the top.
  EXPECT_EQ(underscore.front(), 0);
  EXPECT_GT(period.front(), underscore.back());
  EXPECT_GE(apostrophe.front(), 16 / 2);
  EXPECT_LT(apostrophe.back(), 16);
}

TEST(TextBitmap, CharactersDrawTheirOwnGlyphsNotMissingGlyphBoxes) {
  Font font("Arial", 16, 400);
  ASSERT_NE(font.get(), nullptr);
  const MonoTextBitmap box = Rasterized(font.get(), MISSING_CHARACTER);
  ASSERT_FALSE(InkRows(box).empty());
  // The Cyrillic letters are the face's own; the Aries sign is not in it and
  // comes from the next installed font that has it.
  for (const std::string letter : {"С", "о", "л", "н", "ц", "е", "Ж", "♈"}) {
    const MonoTextBitmap glyph = Rasterized(font.get(), letter);
    EXPECT_FALSE(InkRows(glyph).empty()) << letter;
    EXPECT_TRUE(glyph.textWidth != box.textWidth || glyph.bits != box.bits) << letter << " drew the missing-glyph box";
  }
}

TEST(TextBitmap, NarrowNoBreakSpaceIsAnEmptyAdvance) {
  for (const int cellHeight : {16, 50}) {
    Font font("Arial", cellHeight, 600);
    ASSERT_NE(font.get(), nullptr);
    const MonoTextBitmap space = Rasterized(font.get(), "\u202F");
    EXPECT_GT(space.textWidth, 0) << cellHeight;
    EXPECT_TRUE(InkRows(space).empty()) << cellHeight;
    EXPECT_LE(space.textWidth, MeasuredWidth(font.get(), " ")) << cellHeight;
  }
}

}  // namespace
