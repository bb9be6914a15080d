// platform/text/text_raster.h on GDI: the system's own font mapper and
// rasteriser, the way the overlay's text was first made. Each string is
// measured with GetTextExtentPoint32W, drawn white on black into a 1-bit
// bitmap of its extent and read back bottom-up with rows padded to 32 bits,
// which is already the layout glBitmap takes.
#include "platform/text/text_raster.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

struct TextFont {
  HFONT font = nullptr;
  // Every call measures and draws on this memory context, with the font
  // selected for the font's whole life.
  HDC context = nullptr;
  HGDIOBJ previousFont = nullptr;
  int cellHeight = 0;
};

namespace {

// The extent of the text in the font; the height is the font's cell height
// also for empty text, which GDI would measure as nothing.
bool MeasureWide(TextFont* font, const std::wstring& wide, int* width, int* height) {
  SIZE extent{0, 0};
  if (!wide.empty() && !GetTextExtentPoint32W(font->context, wide.data(), static_cast<int>(wide.size()), &extent)) {
    return false;
  }
  *width = extent.cx;
  *height = font->cellHeight;
  return true;
}

// A bitmap's description for a 1-bit image with the palette black, white, so
// that a set bit is a white (ink) pixel. A positive height is bottom-up.
struct MonoBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[2];
};

MonoBitmapInfo MonoBitmapDescription(int width, int height) {
  MonoBitmapInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.colors[1] = {255, 255, 255, 0};
  return info;
}

// The bits of each row beyond the text's extent are padding, whose content
// GDI leaves undefined: cleared, so that nothing to the right of the text is
// ever drawn.
void ClearPadding(MonoTextBitmap* bitmap) {
  const int rowBytes = bitmap->width / 8;
  for (int row = 0; row < bitmap->height; ++row) {
    unsigned char* bits = &bitmap->bits[static_cast<size_t>(row) * rowBytes];
    for (int x = bitmap->textWidth; x < bitmap->width; ++x) {
      bits[x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    }
  }
}

}  // namespace

TextFont* OpenTextFont(const char* family, int cellHeight, int weight) {
  std::wstring wideFamily;
  // LOGFONT holds a face name of at most 31 characters.
  if (cellHeight <= 0 || family == nullptr || !WideFromUtf8(family, &wideFamily) || wideFamily.size() >= LF_FACESIZE) {
    return nullptr;
  }
  // A positive height asks for the character cell's height. The default
  // character set lets the wide calls reach every script the face has.
  HFONT handle = CreateFontW(cellHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, wideFamily.c_str());
  if (handle == nullptr) return nullptr;
  HDC context = CreateCompatibleDC(nullptr);
  if (context == nullptr) {
    DeleteObject(handle);
    return nullptr;
  }
  TextFont* font = new TextFont;
  font->font = handle;
  font->context = context;
  font->previousFont = SelectObject(context, handle);
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  font->cellHeight = metrics.tmHeight;
  SetTextColor(context, RGB(255, 255, 255));
  SetBkColor(context, RGB(0, 0, 0));
  SetBkMode(context, OPAQUE);
  return font;
}

void CloseTextFont(TextFont* font) {
  if (font == nullptr) return;
  SelectObject(font->context, font->previousFont);
  DeleteDC(font->context);
  DeleteObject(font->font);
  delete font;
}

void GetTextFontFace(const TextFont* font, std::string* family, std::string* style) {
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(font->context, LF_FACESIZE, face);
  *family = Utf8FromSystemText(face);
  style->clear();
  const UINT size = GetOutlineTextMetricsW(font->context, 0, nullptr);
  if (size == 0) return;
  std::string buffer(size, '\0');
  auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  if (GetOutlineTextMetricsW(font->context, size, metrics) == 0) return;
  // The style's name lies in the same buffer, at an offset from its start.
  *style = Utf8FromSystemText(
      reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<size_t>(metrics->otmpStyleName)));
}

bool MeasureText(TextFont* font, std::string_view utf8, int* width, int* height) {
  std::wstring wide;
  if (font == nullptr || !WideFromUtf8(utf8, &wide)) return false;
  return MeasureWide(font, wide, width, height);
}

bool RasterizeText(TextFont* font, std::string_view utf8, MonoTextBitmap* out) {
  std::wstring wide;
  int textWidth = 0, height = 0;
  if (font == nullptr || !WideFromUtf8(utf8, &wide) || !MeasureWide(font, wide, &textWidth, &height)) return false;
  out->textWidth = textWidth;
  out->width = (textWidth + 31) / 32 * 32;
  out->height = height;
  out->bits.clear();
  if (textWidth == 0) return true;

  MonoBitmapInfo info = MonoBitmapDescription(textWidth, height);
  void* sectionBits = nullptr;
  HBITMAP bitmap = CreateDIBSection(font->context, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &sectionBits,
                                    nullptr, 0);
  if (bitmap == nullptr) return false;
  const HGDIOBJ previousBitmap = SelectObject(font->context, bitmap);
  const bool drawn = TextOutW(font->context, 0, 0, wide.data(), static_cast<int>(wide.size()));
  GdiFlush();
  SelectObject(font->context, previousBitmap);

  // Rows of a 1-bit image are padded to 32 bits, so each is width / 8 bytes.
  out->bits.assign(static_cast<size_t>(out->width / 8) * height, 0);
  MonoBitmapInfo readInfo = MonoBitmapDescription(textWidth, height);
  const bool read = drawn && GetDIBits(font->context, bitmap, 0, height, out->bits.data(),
                                       reinterpret_cast<BITMAPINFO*>(&readInfo), DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  if (!read) {
    out->bits.clear();
    return false;
  }
  ClearPadding(out);
  return true;
}
