/*
 * Converts text between a single-byte code page and UTF-8, one character at a time. Neither
 * direction stops at a character it cannot convert: a substitute goes into the output, and the
 * result turns false.
 */
#include "common/codepage.h"

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

void AppendUtf8(char32_t codePoint, std::string* utf8) {
  if (codePoint < 0x80) {
    utf8->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    // Two bytes carry 5 and 6 bits: U+0416 gives 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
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
    // Zero in upperHalf marks an unassigned byte; a zero byte in the text is a real character and
    // passes through.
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
    // The loop ends only if position moves forward on malformed input too.
    const int byte = ReadUtf8CodePoint(utf8, &position, &codePoint) ? CodePageByteFor(page, codePoint) : -1;
    if (byte < 0) allEncoded = false;
    text->push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return allEncoded;
}
