// Text for the OpenGL overlay: fonts measured and drawn the way the overlay's
// layout expects them, as whole-pixel extents and hard-edged 1-bit bitmaps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TextFont;

// A line of text drawn white on black in one bit per pixel, ready for glBitmap.
struct MonoTextBitmap {
  int width = 0;      // textWidth rounded up to a multiple of 32: bits in a row, padding included
  int height = 0;     // rows: the font's cell height
  int textWidth = 0;  // the text's extent; the padding to the right of it is never inked
  // height rows of width / 8 bytes, the bottom row first; in each byte the
  // most significant bit is the leftmost pixel, and a set bit is ink.
  std::vector<unsigned char> bits;
};

// The installed font that best matches the family ("Arial" finds its
// metric-compatible stand-in) at a Windows weight (400 regular, 700 bold; 600
// gets the bold face), scaled so that its cell (ascent plus descent) is
// cellHeight pixels. Like a Windows font mapper it substitutes another family
// when the one asked for is missing. Null when there is no usable font or font
// configuration at all. The font lives until CloseTextFont.
TextFont* OpenTextFont(const char* family, int cellHeight, int weight);
void CloseTextFont(TextFont* font);

// The family and style names of the face a font draws with ("Liberation Sans",
// "Bold").
void GetTextFontFace(const TextFont* font, std::string* family, std::string* style);

// The extent of UTF-8 text: the width is the sum of the characters' hinted
// advances in whole pixels (no kerning), the height the font's cell height,
// also for empty text. False for a null font, malformed UTF-8, or a glyph the
// font engine cannot load.
bool MeasureText(TextFont* font, std::string_view utf8, int* width, int* height);

// Draws UTF-8 text at the left of a bitmap of its extent, the baseline at the
// font's ascent from the top. Characters the font lacks come from the next
// installed font that has them, else show as the font's missing-glyph box.
// Empty text gives width and textWidth 0 and no bits. False as for MeasureText.
bool RasterizeText(TextFont* font, std::string_view utf8, MonoTextBitmap* out);
