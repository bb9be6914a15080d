#include "platform/text/text_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <unordered_map>

#include "base/codepage.h"

namespace {

// One character's glyph as drawn: its whole-pixel advance and its ink.
struct TextGlyph {
  int advance = 0;
  int left = 0;  // the ink's first column, from the pen position
  int top = 0;   // the ink's first row, in rows above the baseline
  int columns = 0;
  int rows = 0;
  int pitch = 0;  // bytes per row of bits
  std::vector<unsigned char> bits;
};

}  // namespace

struct TextFont {
  int cellHeight = 0;  // as asked for; every face of the font is scaled to it
  int ascent = 0;      // the best face's, in pixels
  int descent = 0;
  // Fontconfig's fonts for the request, best first; each later one adds
  // characters the earlier ones lack.
  FcFontSet* candidates = nullptr;
  // The candidates' faces, each opened when first needed.
  std::vector<FT_Face> faces;
  // Every string is drawn anew each frame; loading and hinting each glyph once
  // keeps that cheap.
  std::unordered_map<char32_t, TextGlyph> glyphs;
};

namespace {

FT_Library FontEngine() {
  static FT_Library library = nullptr;
  static const bool started = FT_Init_FreeType(&library) == 0;
  return started ? library : nullptr;
}

// The face's cell in font units: the OS/2 table's Windows ascent and descent,
// which is what Windows scales a cell height by; faces without them use the
// horizontal header's.
void CellInFontUnits(FT_Face face, long* ascent, long* descent) {
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
}

int RoundToPixels(FT_Pos value26Dot6) {
  return static_cast<int>((value26Dot6 + 32) >> 6);
}

// Opens a scalable face with its em scaled so that its cell is cellHeight
// pixels. The scale keeps the em's fraction, so the rounded ascent and descent
// add up to cellHeight; the hints alone see the em in whole pixels.
FT_Face OpenFaceAtCellHeight(const char* file, int index, int cellHeight) {
  FT_Library library = FontEngine();
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, file, index, &face) != 0) return nullptr;
  long ascent = 0;
  long descent = 0;
  CellInFontUnits(face, &ascent, &descent);
  const long cellUnits = ascent + descent;
  if (!FT_IS_SCALABLE(face) || cellUnits <= 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  const FT_F26Dot6 emSize = (static_cast<FT_F26Dot6>(cellHeight) * face->units_per_EM * 64 + cellUnits / 2) / cellUnits;
  // At 72 dots per inch a point is a pixel.
  if (FT_Set_Char_Size(face, 0, emSize, 72, 72) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

FT_Face CandidateFace(TextFont* font, int candidate) {
  if (font->faces[candidate] != nullptr) return font->faces[candidate];
  const FcPattern* pattern = font->candidates->fonts[candidate];
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  font->faces[candidate] = OpenFaceAtCellHeight(reinterpret_cast<const char*>(file), index, font->cellHeight);
  return font->faces[candidate];
}

bool CandidateHasCharacter(const TextFont* font, int candidate, char32_t character) {
  FcCharSet* characters = nullptr;
  return FcPatternGetCharSet(font->candidates->fonts[candidate], FC_CHARSET, 0, &characters) == FcResultMatch &&
         FcCharSetHasChar(characters, character);
}

// The first candidate face with a glyph for the character, else the best
// face's missing-glyph box (glyph 0).
void FindGlyph(TextFont* font, char32_t character, FT_Face* face, FT_UInt* glyphIndex) {
  for (int candidate = 0; candidate < font->candidates->nfont; ++candidate) {
    if (!CandidateHasCharacter(font, candidate, character)) continue;
    FT_Face candidateFace = CandidateFace(font, candidate);
    const FT_UInt index = candidateFace != nullptr ? FT_Get_Char_Index(candidateFace, character) : 0;
    if (index != 0) {
      *face = candidateFace;
      *glyphIndex = index;
      return;
    }
  }
  *face = font->faces[0];
  *glyphIndex = 0;
}

// The character's glyph, hinted for one bit per pixel as a black-and-white
// Windows rasteriser draws it. Null when the font engine fails.
const TextGlyph* GlyphFor(TextFont* font, char32_t character) {
  const auto cached = font->glyphs.find(character);
  if (cached != font->glyphs.end()) return &cached->second;

  FT_Face face = nullptr;
  FT_UInt glyphIndex = 0;
  FindGlyph(font, character, &face, &glyphIndex);
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    return nullptr;
  }
  TextGlyph glyph;
  glyph.advance = RoundToPixels(slot->advance.x);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.columns = static_cast<int>(slot->bitmap.width);
  glyph.rows = static_cast<int>(slot->bitmap.rows);
  glyph.pitch = slot->bitmap.pitch;
  glyph.bits.assign(slot->bitmap.buffer, slot->bitmap.buffer + glyph.rows * glyph.pitch);
  return &font->glyphs.emplace(character, std::move(glyph)).first->second;
}

// The glyphs of the text in order, and the text's width.
bool LayOutText(TextFont* font, std::string_view utf8, std::vector<const TextGlyph*>* glyphs, int* width) {
  if (font == nullptr) return false;
  glyphs->clear();
  *width = 0;
  size_t position = 0;
  while (position < utf8.size()) {
    char32_t character = 0;
    if (!ReadUtf8CodePoint(utf8, &position, &character)) return false;
    const TextGlyph* glyph = GlyphFor(font, character);
    if (glyph == nullptr) return false;
    glyphs->push_back(glyph);
    *width += glyph->advance;
  }
  return true;
}

int CellHeightInPixels(const TextFont* font) {
  return font->ascent + font->descent;
}

bool GlyphInkAt(const TextGlyph& glyph, int column, int row) {
  return (glyph.bits[row * glyph.pitch + column / 8] & (0x80 >> (column % 8))) != 0;
}

}  // namespace

TextFont* OpenTextFont(const char* family, int cellHeight, int weight) {
  if (cellHeight <= 0 || !FcInit() || FontEngine() == nullptr) return nullptr;
  // Weight 0 is a Windows caller's "don't care", which the mapper reads as regular.
  const int requestedWeight = weight > 0 ? weight : 400;
  FcPattern* request = FcPatternCreate();
  FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(request, FC_WEIGHT, FcWeightFromOpenType(requestedWeight));
  FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, request, FcMatchPattern);
  FcDefaultSubstitute(request);
  FcResult result = FcResultNoMatch;
  FcFontSet* candidates = FcFontSort(nullptr, request, FcTrue, nullptr, &result);
  FcPatternDestroy(request);
  if (candidates == nullptr) return nullptr;

  TextFont* font = new TextFont;
  font->cellHeight = cellHeight;
  font->candidates = candidates;
  font->faces.assign(candidates->nfont, nullptr);
  FT_Face face = candidates->nfont > 0 ? CandidateFace(font, 0) : nullptr;
  if (face == nullptr) {
    CloseTextFont(font);
    return nullptr;
  }
  long ascent = 0;
  long descent = 0;
  CellInFontUnits(face, &ascent, &descent);
  const FT_Fixed scale = face->size->metrics.y_scale;
  font->ascent = RoundToPixels(FT_MulFix(ascent, scale));
  font->descent = RoundToPixels(FT_MulFix(descent, scale));
  return font;
}

void CloseTextFont(TextFont* font) {
  if (font == nullptr) return;
  for (FT_Face face : font->faces) {
    if (face != nullptr) FT_Done_Face(face);
  }
  FcFontSetDestroy(font->candidates);
  delete font;
}

void GetTextFontFace(const TextFont* font, std::string* family, std::string* style) {
  const FT_Face face = font->faces[0];
  *family = face->family_name != nullptr ? face->family_name : "";
  *style = face->style_name != nullptr ? face->style_name : "";
}

bool MeasureText(TextFont* font, std::string_view utf8, int* width, int* height) {
  std::vector<const TextGlyph*> glyphs;
  if (!LayOutText(font, utf8, &glyphs, width)) return false;
  *height = CellHeightInPixels(font);
  return true;
}

bool RasterizeText(TextFont* font, std::string_view utf8, MonoTextBitmap* out) {
  std::vector<const TextGlyph*> glyphs;
  int textWidth = 0;
  if (!LayOutText(font, utf8, &glyphs, &textWidth)) return false;
  out->textWidth = textWidth;
  out->width = (textWidth + 31) / 32 * 32;
  out->height = CellHeightInPixels(font);
  const int rowBytes = out->width / 8;
  out->bits.assign(static_cast<size_t>(rowBytes) * out->height, 0);

  // Ink outside the extent is cut off, as drawing into a bitmap of that size does.
  int pen = 0;
  for (const TextGlyph* glyph : glyphs) {
    for (int row = 0; row < glyph->rows; ++row) {
      const int y = font->ascent - glyph->top + row;
      if (y < 0 || y >= out->height) continue;
      unsigned char* outRow = &out->bits[static_cast<size_t>(out->height - 1 - y) * rowBytes];
      for (int column = 0; column < glyph->columns; ++column) {
        const int x = pen + glyph->left + column;
        if (x < 0 || x >= textWidth || !GlyphInkAt(*glyph, column, row)) continue;
        outRow[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    pen += glyph->advance;
  }
  return true;
}
