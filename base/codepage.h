// 8-bit Windows code pages and UTF-8.
//
// The UI texts are held as Windows-1251 bytes and the English city file as
// Windows-1252 bytes, because that is what the settings, the city files and the
// text tables have always stored. UTF-8 appears only where text leaves the
// program for a terminal or a toolkit, and in our own sources: a text written
// here in UTF-8 is turned into code-page bytes while compiling, so a character
// the code page cannot hold stops the build instead of showing up as garbage.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The upper half of a code page: the Unicode code point of each byte
// 0x80..0xFF, 0 where the code page assigns none. The lower half is ASCII.
struct CodePage {
  char16_t upperHalf[128];
};

inline constexpr CodePage WINDOWS_1251 = {{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
}};

inline constexpr CodePage WINDOWS_1252 = {{
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 0x98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
}};

// Reads the UTF-8 sequence at text[*position] into *codePoint and moves
// *position past it. Overlong forms, surrogates, values above U+10FFFF and
// cut-off sequences are refused: false, with *position moved one byte on so
// that a caller can carry on after the fault.
constexpr bool ReadUtf8CodePoint(std::string_view text, size_t* position, char32_t* codePoint) {
  const unsigned char lead = static_cast<unsigned char>(text[*position]);
  *position += 1;
  if (lead < 0x80) {
    *codePoint = lead;
    return true;
  }
  int continuationCount = 0;
  char32_t value = 0;
  char32_t smallestValue = 0;
  if ((lead & 0xE0) == 0xC0) {
    continuationCount = 1;
    value = lead & 0x1F;
    smallestValue = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    continuationCount = 2;
    value = lead & 0x0F;
    smallestValue = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    continuationCount = 3;
    value = lead & 0x07;
    smallestValue = 0x10000;
  } else {
    return false;
  }
  const size_t start = *position;
  if (text.size() - start < static_cast<size_t>(continuationCount)) return false;
  for (int i = 0; i < continuationCount; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[start + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallestValue || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *position = start + continuationCount;
  *codePoint = value;
  return true;
}

// The code-page byte that stands for the code point, or -1 when it has none.
constexpr int CodePageByteFor(const CodePage& page, char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  for (int i = 0; i < 128; ++i) {
    if (page.upperHalf[i] != 0 && page.upperHalf[i] == codePoint) return 0x80 + i;
  }
  return -1;
}

// Replaces *utf8 with the code-page text in UTF-8. Every byte is converted; a
// byte the code page leaves unassigned becomes U+FFFD and the result is false.
bool CodePageToUtf8(const CodePage& page, std::string_view text, std::string* utf8);

// Replaces *text with the UTF-8 text in code-page bytes. Every character is
// converted; one the code page cannot hold, or a malformed sequence, becomes
// '?' and the result is false.
bool Utf8ToCodePage(const CodePage& page, std::string_view utf8, std::string* text);

// The lower-case form of a code-page byte; bytes that are no capital letter
// come back as they are.
unsigned char LowerCaseCodePageByte(const CodePage& page, unsigned char byte);

// True when the two texts differ at most in the case of their letters, the
// letters being those of the code page (Cyrillic in Windows-1251, accented
// Latin in Windows-1252).
bool EqualIgnoringCase(const CodePage& page, std::string_view first, std::string_view second);

// A UTF-8 string literal as a template argument, so that its conversion can be
// kept as a constant of its own.
template <size_t N>
struct Utf8Literal {
  char bytes[N];
  consteval Utf8Literal(const char (&literal)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = literal[i];
  }
};

// Never defined and not constexpr: reaching it while a literal is converted
// makes the conversion fail to compile, and the compiler names this function.
void TextHasCharacterOutsideCodePage();

// The literal's code-page bytes, zero-padded to the literal's own size (the
// code-page text is never longer than its UTF-8 form).
template <const CodePage& page, size_t N>
consteval std::array<char, N> EncodeLiteral(const Utf8Literal<N>& utf8) {
  std::array<char, N> encoded{};
  const std::string_view text(utf8.bytes, N - 1);
  size_t position = 0;
  size_t length = 0;
  while (position < text.size()) {
    char32_t codePoint = 0;
    const int byte = ReadUtf8CodePoint(text, &position, &codePoint) ? CodePageByteFor(page, codePoint) : -1;
    if (byte < 0) TextHasCharacterOutsideCodePage();
    encoded[length++] = static_cast<char>(byte);
  }
  return encoded;
}

template <Utf8Literal utf8>
inline constexpr auto WINDOWS_1251_LITERAL = EncodeLiteral<WINDOWS_1251>(utf8);

// "Солнце"_cp1251 is the zero-terminated Windows-1251 form of the literal,
// made while compiling and stored in the program as those bytes.
template <Utf8Literal utf8>
constexpr const char* operator""_cp1251() {
  return WINDOWS_1251_LITERAL<utf8>.data();
}
