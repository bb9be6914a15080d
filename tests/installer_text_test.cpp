/*
 * Checks the installer's text table, which is built once per test and then read by key in the
 * language selected last. Texts come back in Windows-1251 through one shared buffer, so a caller
 * must copy a text before asking for the next. The tests compare sample texts, walk the whole key
 * range, and pin down the buffer's behaviour.
 */
#include "installer/installer_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/codepage.h"

namespace {

// Returns a converted copy, which outlives the next look-up. A failed conversion is reported with
// its key.
std::string TextInUtf8(int key) {
  std::string utf8;
  EXPECT_TRUE(CodePageToUtf8(WINDOWS_1251, GetInstallerText(key), &utf8)) << key;
  return utf8;
}

class InstallerTextTest : public testing::Test {
 protected:
  void SetUp() override { BuildInstallerTextTable(); }
};

// A few texts of both languages, the line breaks of the messages ("\n\r")
// and the Cyrillic letters in their Windows-1251 bytes among them.
TEST_F(InstallerTextTest, TextsOfEachLanguage) {
  const struct {
    InstallerLanguage language;
    int key;
    const char* text;
  } cases[] = {
      {INSTALLER_ENGLISH, INSTALLER_TEXT_CANCEL_QUESTION, "Setup is not complete.\n\rYou really want to exit Setup?"},
      {INSTALLER_RUSSIAN, INSTALLER_TEXT_WELCOME, "Добро пожаловать в программу\n\rустановки Velmora 3D"},
      {INSTALLER_RUSSIAN, INSTALLER_TEXT_VERSION, "Версия 1.0   Распостраняется свободно"},
      {INSTALLER_ENGLISH, INSTALLER_TEXT_CANNOT_WRITE_FILE, "Can't write file"},
      {INSTALLER_RUSSIAN, INSTALLER_TEXT_SETUP_COMPLETE, "Установка программы завершена"},
      {INSTALLER_ENGLISH, INSTALLER_TEXT_MAKER, "© 2026 the Velmora project, quorvane.org"},
      {INSTALLER_RUSSIAN, INSTALLER_TEXT_MAKER, "© 2026 проект Velmora, quorvane.org"},
  };
  for (const auto& test : cases) {
    SelectInstallerTextLanguage(test.language);
    EXPECT_EQ(TextInUtf8(test.key), test.text) << test.key;
  }
  SelectInstallerTextLanguage(INSTALLER_RUSSIAN);
  // Compares the raw bytes, one per letter, so this check does not depend on the code page
  // converter.
  EXPECT_STREQ(GetInstallerText(INSTALLER_TEXT_CANCEL), "\xce\xf2\xec\xe5\xed\xe0");  // "Отмена"
}

TEST_F(InstallerTextTest, EveryKeyHasBothLanguagesOrNeither) {
  int keysWithText = 0;
  // Runs from one below the first key to one past the last, so keys outside the range are looked
  // up too and must not yield a null pointer.
  for (int key = -1; key <= INSTALLER_TEXT_KEY_COUNT; ++key) {
    SelectInstallerTextLanguage(INSTALLER_ENGLISH);
    // Copied into a string at once: with bare pointers both languages would point at the same
    // buffer and always compare equal.
    const std::string english = GetInstallerText(key);
    SelectInstallerTextLanguage(INSTALLER_RUSSIAN);
    const std::string russian = GetInstallerText(key);
    EXPECT_EQ(english.empty(), russian.empty()) << key;
    keysWithText += !english.empty();
  }
  EXPECT_EQ(keysWithText, 49);
}

// One text at a time: a look-up overwrites the scratch buffer entirely.
TEST_F(InstallerTextTest, LookUpsShareOneScratchBuffer) {
  SelectInstallerTextLanguage(INSTALLER_ENGLISH);
  const char* first = GetInstallerText(INSTALLER_TEXT_FOLDER_LABEL);
  EXPECT_EQ(first, installerTextScratch);
  EXPECT_STREQ(GetInstallerText(INSTALLER_TEXT_BROWSE), "Browse");
  EXPECT_STREQ(first, "Browse");
  // "Browse" fills bytes 0 to 5 and its terminator byte 6; byte 7 is zero only if the rest of the
  // buffer was cleared.
  EXPECT_EQ(installerTextScratch[std::strlen("Browse") + 1], '\0') << "nothing of the longer text is left";
  EXPECT_EQ(sizeof installerTextScratch, 400u);
}

}  // namespace
