#include "base/codepage.h"

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

void AppendUtf8(char32_t codePoint, std::string* utf8) {
  if (codePoint < 0x80) {
    utf8->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    utf8->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    utf8->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    // Every code page character lies in the Basic Multilingual Plane.
    utf8->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    utf8->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    utf8->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

bool CodePageToUtf8(const CodePage& page, std::string_view text, std::string* utf8) {
  utf8->clear();
  bool allAssigned = true;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    char32_t codePoint = byte < 0x80 ? byte : page.upperHalf[byte - 0x80];
    if (codePoint == 0 && byte != 0) {
      codePoint = REPLACEMENT_CHARACTER;
      allAssigned = false;
    }
    AppendUtf8(codePoint, utf8);
  }
  return allAssigned;
}

bool Utf8ToCodePage(const CodePage& page, std::string_view utf8, std::string* text) {
  text->clear();
  bool allEncoded = true;
  size_t position = 0;
  while (position < utf8.size()) {
    char32_t codePoint = 0;
    const int byte = ReadUtf8CodePoint(utf8, &position, &codePoint) ? CodePageByteFor(page, codePoint) : -1;
    if (byte < 0) allEncoded = false;
    text->push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return allEncoded;
}

namespace {

// Lower-case form of the capital letters the two code pages hold; any other
// code point comes back unchanged.
constexpr char32_t LowerCaseCodePoint(char32_t codePoint) {
  if (codePoint >= 'A' && codePoint <= 'Z') return codePoint + 0x20;
  if (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7) return codePoint + 0x20;
  if (codePoint >= 0x0410 && codePoint <= 0x042F) return codePoint + 0x20;
  if (codePoint >= 0x0400 && codePoint <= 0x040F) return codePoint + 0x50;
  if (codePoint == 0x0178) return 0xFF;
  // In these blocks capital and small letters alternate, the capital first:
  // on even code points in the first group, on odd ones in the second.
  const bool capitalOnEven =
      (codePoint >= 0x0100 && codePoint <= 0x012F) || (codePoint >= 0x0132 && codePoint <= 0x0137) ||
      (codePoint >= 0x014A && codePoint <= 0x0177) || (codePoint >= 0x0490 && codePoint <= 0x04BF);
  const bool capitalOnOdd =
      (codePoint >= 0x0139 && codePoint <= 0x0148) || (codePoint >= 0x0179 && codePoint <= 0x017E);
  if ((capitalOnEven && codePoint % 2 == 0) || (capitalOnOdd && codePoint % 2 == 1)) return codePoint + 1;
  return codePoint;
}

}  // namespace

unsigned char LowerCaseCodePageByte(const CodePage& page, unsigned char byte) {
  if (byte < 0x80) return static_cast<unsigned char>(LowerCaseCodePoint(byte));
  const char32_t codePoint = page.upperHalf[byte - 0x80];
  const char32_t lower = LowerCaseCodePoint(codePoint);
  if (codePoint == 0 || lower == codePoint) return byte;
  const int lowerByte = CodePageByteFor(page, lower);
  return lowerByte < 0 ? byte : static_cast<unsigned char>(lowerByte);
}

bool EqualIgnoringCase(const CodePage& page, std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (size_t i = 0; i < first.size(); ++i) {
    const auto a = static_cast<unsigned char>(first[i]);
    const auto b = static_cast<unsigned char>(second[i]);
    if (a != b && LowerCaseCodePageByte(page, a) != LowerCaseCodePageByte(page, b)) return false;
  }
  return true;
}
