/*
 * Checks the conversions between UTF-8 and the Windows code pages 1251 and 1252 in both
 * directions. The parameterised tests go through the byte values from 1 to 255 and compare each
 * result with iconv's, then turn it back into the original byte. The remaining tests fix what
 * happens to input that has no counterpart, to malformed UTF-8 and to embedded NULs, and hold the
 * compile-time literal to the same result as the run-time functions.
 */
#include "base/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// What the C library's own converter makes of one code-page byte: the UTF-8
// form, or an empty string when it rejects the byte.
std::string LibraryConversion(const char* codePageName, unsigned char byte) {
  iconv_t converter = iconv_open("UTF-8", codePageName);
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << codePageName;
  char input[1] = {static_cast<char>(byte)};
  char output[8] = {};
  char* in = input;
  char* out = output;
  size_t inLeft = 1;
  size_t outLeft = sizeof output;
  const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  // iconv moves `out` past what it wrote, so the result is the bytes from the start of output up
  // to there.
  return result == static_cast<size_t>(-1) ? std::string() : std::string(output, out);
}

struct CodePageCase {
  const CodePage* page;
  const char* libraryName;
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

// An independent converter agrees on every byte, including which are unassigned.
TEST_P(CodePageTest, EveryByteConvertsAsTheLibraryConverts) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string expected = LibraryConversion(GetParam().libraryName, static_cast<unsigned char>(byte));
    std::string utf8;
    const bool assigned = CodePageToUtf8(*GetParam().page, std::string(1, static_cast<char>(byte)), &utf8);
    EXPECT_EQ(assigned, !expected.empty()) << "byte " << byte;
    if (assigned) {
      EXPECT_EQ(utf8, expected) << "byte " << byte;
    }
  }
}

TEST_P(CodePageTest, EveryAssignedByteComesBackFromUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string original(1, static_cast<char>(byte));
    std::string utf8;
    // An unassigned byte turns into the replacement character, which cannot lead back to the byte,
    // so it is passed over here.
    if (!CodePageToUtf8(*GetParam().page, original, &utf8)) continue;
    std::string back;
    EXPECT_TRUE(Utf8ToCodePage(*GetParam().page, utf8, &back)) << "byte " << byte;
    EXPECT_EQ(back, original) << "byte " << byte;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, CodePageTest,
                         testing::Values(CodePageCase{&WINDOWS_1251, "CP1251"}, CodePageCase{&WINDOWS_1252, "CP1252"}));

TEST(CodePageConversion, UnassignedByteBecomesReplacementCharacterAndFails) {
  std::string utf8;
  EXPECT_FALSE(CodePageToUtf8(WINDOWS_1251, "a\x98z", &utf8));
  EXPECT_EQ(utf8, "a\xEF\xBF\xBDz");
  EXPECT_FALSE(CodePageToUtf8(WINDOWS_1252, "\x81", &utf8));
  EXPECT_EQ(utf8, "\xEF\xBF\xBD");
}

TEST(CodePageConversion, CharacterWithoutCodePageFormBecomesQuestionMarkAndFails) {
  std::string text;
  // One question mark stands for a whole character, however many bytes it had: é takes two in
  // UTF-8 and ✓ three.
  EXPECT_FALSE(Utf8ToCodePage(WINDOWS_1251, "Café ✓", &text));
  EXPECT_EQ(text, "Caf? ?");
  EXPECT_FALSE(Utf8ToCodePage(WINDOWS_1252, "Ёж", &text));
  EXPECT_EQ(text, "??");
  EXPECT_TRUE(Utf8ToCodePage(WINDOWS_1252, "Café", &text));
  EXPECT_EQ(text, "Caf\xE9");
}

TEST(CodePageConversion, MalformedUtf8IsRefusedAndConversionGoesOn) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  // Each refused byte gives its own question mark, so E0 80 AF gives three. The x that follows in
  // most cases shows that conversion picks up again at the next good character.
  const Case cases[] = {
      {"\xC0\x80x", "??x"},          // overlong NUL
      {"\xE0\x80\xAFx", "???x"},     // overlong slash
      {"\xED\xA0\x80x", "???x"},     // surrogate
      {"\xF4\x90\x80\x80x", "????x"},  // above U+10FFFF
      {"\x80x", "?x"},               // lone continuation byte
      {"\xD0", "?"},                 // cut off at the end
      {"\xD0x", "?x"},               // cut off before ASCII
      {"\xFFx", "?x"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_FALSE(Utf8ToCodePage(WINDOWS_1251, c.utf8, &text)) << testing::PrintToString(c.utf8);
    EXPECT_EQ(text, c.expected) << testing::PrintToString(c.utf8);
  }
}

TEST(CodePageConversion, EmbeddedNulIsKept) {
  std::string text;
  // Я and я take two bytes each, which with the NUL makes 5. The length is spelled out because a
  // string built from the bare literal would end at the NUL.
  EXPECT_TRUE(Utf8ToCodePage(WINDOWS_1251, std::string("Я\0я", 5), &text));
  EXPECT_EQ(text, std::string("\xDF\0\xFF", 3));
  std::string utf8;
  EXPECT_TRUE(CodePageToUtf8(WINDOWS_1251, text, &utf8));
  EXPECT_EQ(utf8, std::string("Я\0я", 5));
}

// The literal is converted while compiling; these hold or the test does not build.
static_assert("Ёё№°€—"_cp1251[0] == '\xA8');
static_assert("Ёё№°€—"_cp1251[1] == '\xB8');
static_assert("Ёё№°€—"_cp1251[2] == '\xB9');
static_assert("Ёё№°€—"_cp1251[3] == '\xB0');
static_assert("Ёё№°€—"_cp1251[4] == '\x88');
static_assert("Ёё№°€—"_cp1251[5] == '\x97');
// Six characters, 15 bytes in UTF-8, become six bytes, and the terminator follows directly at
// index 6.
static_assert("Ёё№°€—"_cp1251[6] == '\0');

TEST(CodePageLiteral, MatchesTheRuntimeConversion) {
  const char* literal = "Широта вне диапазона [0-90°]\n\r"_cp1251;
  std::string converted;
  ASSERT_TRUE(Utf8ToCodePage(WINDOWS_1251, "Широта вне диапазона [0-90°]\n\r", &converted));
  EXPECT_EQ(std::string(literal), converted);
}

}  // namespace
