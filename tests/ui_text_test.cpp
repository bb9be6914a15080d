#include "screensaver/app/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "screensaver/app/ui_language.h"

namespace {

// Taken before any test runs, so that the first call in the process and the
// language before anything chose one can be checked whatever order the tests
// run in.
const int languageOffsetBeforeAnything = uiTextTable.languageOffset;
const int firstLoadResult = LoadUiTexts();

struct ExpectedText {
  int key;
  const char* english;
  const char* russian;
};

// Every text of the table, in UTF-8, but for the maker's line (key 51).
const ExpectedText EXPECTED_TEXTS[] = {
    {2, " Velmora",
     " Параметры заставки \"Velmora\""},
    {4, "Show stars",
     "Показывать звезды"},
    {5, "Show text information",
     "Показывать текстовую информацию"},
    {6, "Observer's Location",
     "Место наблюдателя"},
    {7, "Latitude",
     "Широта"},
    {8, "Longitude",
     "Долгота"},
    {9, "Northern",
     "Северная"},
    {10, "Southern",
     "Южная"},
    {11, "Eastern",
     "Восточная"},
    {12, "Western",
     "Западная"},
    {13, "Language",
     "Язык"},
    {15, "List of the Cities",
     "Список городов"},
    {16, "Add place in the list",
     "Добавить в список"},
    {17, "Delete place from the list",
     "Удалить из списка"},
    {18, "Name",
     "Название"},
    {19, "Show the clouds",
     "Показывать облака"},
    {20, "Show day and night",
     "Показывать день и ночь"},
    {21, "You can download other Screensavers from web-site",
     "Вы можете скачать другие заставки с веб-сайта"},
    {22, "Show city lights at night",
     "Огни городов ночью"},
    {25, "degrees   minutes   seconds",
     "градусы  минуты  секунды"},
    {27, "It is impossible to add the new location!\n\rAt first delete from the list unused cities, then try again.",
     "Нельзя добавить новое местоположение!\n\rСначала удалите из списка неиспользуемые города,\n\rпотом попробуйте снова."},
    {28, "Addition to the list",
     "Добавление в список"},
    {29, "The name: %s already is in the list,\n\r the location will not be added!",
     "Имя: %s уже есть в списке,\n\rместоположение не будет добавлено!"},
    {30, "In the list the new location will be added:\n\r",
     "В список будет добавлено новое местоположение:\n\r"},
    // Latin "C": the first letter of this text was once a Cyrillic "С" by mistake.
    {32, "Can not create file! the City will not be added!",
     "Невозможно создать файл на диске!\n\r     Город добавлен не будет!"},
    {33, "The city is not selected from the list!",
     "В списке не выбран город!"},
    {34, "The Name '%s' is absent in the list!",
     "Имени '%s' нет в списке!"},
    {35, "Deleting from the list",
     "Удаление из списка"},
    {36, "Are you sure, that you want to delete the location",
     "Вы уверены, что хотите удалить местоположение"},
    {37, "The file with the cities database is not found!",
     "Не найден файл с базой по городам!"},
    {39, "Longitude is out of range [0-180°]",
     "Долгота вне диапазона [0-180°]"},
    {40, "Latitude is out of range [0-90°]",
     "Широта вне диапазона [0-90°]"},
    {41, "The name is longer than %d characters,\n\r the location will not be added!",
     "Название длиннее %d символов,\n\rместоположение не будет добавлено!"},
    {42, "The name holds characters that this list cannot store,\n\r the location will not be added!",
     "В названии есть символы, которые этот список не может сохранить,\n\rместоположение не будет добавлено!"},
    {43, "%s: enter a number of at least 0 and less than 60.",
     "%s: введите число не меньше 0 и меньше 60."},
    {44, "minutes", "минуты"},
    {45, "seconds", "секунды"},
    {46, "Type the new place's name in the field above the list,\n\r the location will not be added!",
     "Введите название нового места в поле над списком,\n\rместоположение не будет добавлено!"},
    {50, "About \"Velmora\"",
     "О заставке \"Velmora\""},
    {52, "About",
     "О программе"},
    {55, "Moon",
     "Луна"},
    {56, "Sun",
     "Солнце"},
    {57, "rise",
     "восход"},
    {58, "set",
     "закат"},
    {59, "day length",
     "долгота дня"},
    {60, "height",
     "высота"},
    {61, "azimuth",
     "азимут"},
    {62, "Lunar day",
     "Лунный день"},
    {63, "Your coordinates:",
     "Ваши координаты:"},
    {64, "Set up your own location!",
     "Задайте свое местоположение!"},
    {65, "In zodiac sign",
     "В знаке зодиака:"},
    {68, "Aries", "Овен"},
    {69, "Taurus", "Телец"},
    {70, "Gemini", "Близнецы"},
    {71, "Cancer", "Рак"},
    {72, "Leo", "Лев"},
    {73, "Virgo", "Дева"},
    {74, "Libra", "Весы"},
    {75, "Scorpio", "Скорпион"},
    {76, "Sagittarius", "Стрелец"},
    {77, "Capricorn", "Козерог"},
    {78, "Aquarius", "Водолей"},
    {79, "Pisces", "Рыбы"},
};

const ExpectedText* FindExpected(int key) {
  for (const ExpectedText& expected : EXPECTED_TEXTS) {
    if (expected.key == key) return &expected;
  }
  return nullptr;
}

std::string TextInUtf8(int key) {
  char buffer[300];
  GetUiText(buffer, sizeof buffer, key);
  std::string utf8;
  EXPECT_TRUE(CodePageToUtf8(WINDOWS_1251, buffer, &utf8)) << "key " << key;
  return utf8;
}

// Puts the language back as it was when the test ends.
struct KeptLanguage {
  int offset = uiTextTable.languageOffset;
  ~KeptLanguage() { uiTextTable.languageOffset = offset; }
};

class UiTextTest : public testing::Test {
 private:
  KeptLanguage keptLanguage_;
};

TEST_F(UiTextTest, LoadsOncePerProcess) {
  EXPECT_EQ(firstLoadResult, 1);
  char* const sunSlot = uiTextTable.slots[UI_TEXT_SUN + UI_TEXT_ENGLISH];
  EXPECT_EQ(LoadUiTexts(), 0);
  EXPECT_EQ(LoadUiTexts(), 0);
  EXPECT_EQ(uiTextTable.slots[UI_TEXT_SUN + UI_TEXT_ENGLISH], sunSlot);
}

TEST_F(UiTextTest, StartsInRussian) {
  EXPECT_EQ(languageOffsetBeforeAnything, UI_TEXT_RUSSIAN);
}

TEST_F(UiTextTest, EveryTextOfBothLanguagesIsInTheTableAndNoOther) {
  for (const int offset : {UI_TEXT_ENGLISH, UI_TEXT_RUSSIAN}) {
    uiTextTable.languageOffset = offset;
    for (int key = 0; key < UI_TEXT_KEY_COUNT; ++key) {
      if (key == UI_TEXT_ABOUT_MAKER) continue;
      const ExpectedText* expected = FindExpected(key);
      const char* text = expected == nullptr ? "" : offset == UI_TEXT_ENGLISH ? expected->english : expected->russian;
      EXPECT_EQ(TextInUtf8(key), text) << "key " << key << " offset " << offset;
    }
  }
}

TEST_F(UiTextTest, MakersLineNamesVelmoraInBothLanguages) {
  for (const int offset : {UI_TEXT_ENGLISH, UI_TEXT_RUSSIAN}) {
    uiTextTable.languageOffset = offset;
    EXPECT_NE(TextInUtf8(UI_TEXT_ABOUT_MAKER).find("Velmora"), std::string::npos) << offset;
  }
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  const std::string russian = TextInUtf8(UI_TEXT_ABOUT_MAKER);
  uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  EXPECT_NE(russian, TextInUtf8(UI_TEXT_ABOUT_MAKER));
}

TEST_F(UiTextTest, TextsAreHeldAsWindows1251Bytes) {
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  char buffer[64];
  EXPECT_STREQ(GetUiText(buffer, sizeof buffer, UI_TEXT_SUN), "\xD1\xEE\xEB\xED\xF6\xE5");
  uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  EXPECT_STREQ(GetUiText(buffer, sizeof buffer, UI_TEXT_LATITUDE_OUT_OF_RANGE), "Latitude is out of range [0-90\xB0]");
}

TEST_F(UiTextTest, LongestTextIs112BytesAndScratchFitsIt) {
  size_t longest = 0;
  for (const char* slot : uiTextTable.slots) {
    if (slot != nullptr) longest = std::max(longest, strlen(slot));
  }
  EXPECT_EQ(longest, 112u);
  EXPECT_EQ(uiTextScratchSize, 113u);
  ASSERT_NE(uiTextScratch, nullptr);
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  EXPECT_EQ(strlen(GetUiText(uiTextScratch, uiTextScratchSize, UI_TEXT_CITY_LIST_FULL)), 112u);
}

TEST_F(UiTextTest, ScratchHoldsOnlyTheLastText) {
  uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  GetUiText(uiTextScratch, uiTextScratchSize, UI_TEXT_CITY_LIST_FULL);
  EXPECT_EQ(GetUiText(uiTextScratch, uiTextScratchSize, UI_TEXT_SUN), uiTextScratch);
  EXPECT_STREQ(uiTextScratch, "Sun");
  for (size_t i = strlen("Sun"); i < uiTextScratchSize; ++i) {
    ASSERT_EQ(uiTextScratch[i], '\0') << "byte " << i << " left from the text before";
  }
}

TEST_F(UiTextTest, CopiesAreCutToTheCapacityAndTerminated) {
  uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  const struct {
    size_t capacity;
    const char* expected;
  } cases[] = {{1, ""}, {2, "M"}, {4, "Moo"}, {5, "Moon"}, {6, "Moon"}};
  for (const auto& c : cases) {
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ(GetUiText(buffer, c.capacity, UI_TEXT_MOON), c.expected) << c.capacity;
    for (size_t i = c.capacity; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << c.capacity;
  }
  char untouched = '#';
  GetUiText(&untouched, 0, UI_TEXT_MOON);
  EXPECT_EQ(untouched, '#');
}

TEST_F(UiTextTest, KeysOutsideTheTableGiveTheEmptyText) {
  for (const int offset : {UI_TEXT_ENGLISH, UI_TEXT_RUSSIAN}) {
    uiTextTable.languageOffset = offset;
    // 156 would be the English "Sun" if the key were not checked.
    for (const int key : {-1, -100, UI_TEXT_KEY_COUNT, UI_TEXT_SUN + UI_TEXT_ENGLISH, 100000}) {
      char buffer[16];
      memset(buffer, '#', sizeof buffer);
      EXPECT_STREQ(GetUiText(buffer, sizeof buffer, key), "") << key;
    }
  }
}

// The stored language, with the settings file in a folder of the test's own.
class UiLanguageTest : public ConfigHomeTest {
 protected:
  static void StoreLanguage(unsigned value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    ASSERT_TRUE(EnsureSettingsKey());
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Language", bytes, sizeof bytes));
  }

  static std::string SunInUtf8() { return TextInUtf8(UI_TEXT_SUN); }

 private:
  KeptLanguage keptLanguage_;
};

TEST_F(UiLanguageTest, StoredOneGivesRussianAndZeroEnglish) {
  StoreLanguage(1);
  uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  EXPECT_EQ(ApplyStoredUiLanguage(), 1u);
  EXPECT_EQ(SunInUtf8(), "Солнце");
  EXPECT_EQ(TextInUtf8(UI_TEXT_CONFIG_TITLE), " Параметры заставки \"Velmora\"");

  StoreLanguage(0);
  EXPECT_EQ(ApplyStoredUiLanguage(), 0u);
  EXPECT_EQ(SunInUtf8(), "Sun");
}

TEST_F(UiLanguageTest, MissingValueIsStoredAsZeroAndGivesEnglish) {
  ASSERT_TRUE(EnsureSettingsKey());
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  EXPECT_EQ(ApplyStoredUiLanguage(), 0u);
  EXPECT_EQ(SunInUtf8(), "Sun");

  unsigned char stored[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, "Language", stored, sizeof stored));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 4), std::string(4, '\0'));
  EXPECT_FALSE(ReadSettingBytes(SETTINGS_SUBKEY, "Language", stored, 3)) << "more than 4 bytes stored";
}

TEST_F(UiLanguageTest, WithoutTheSettingsKeyTheWriteFailsQuietlyAndEnglishHolds) {
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  EXPECT_EQ(ApplyStoredUiLanguage(), 0u);
  EXPECT_EQ(SunInUtf8(), "Sun");
  unsigned value = 7;
  EXPECT_FALSE(ReadStoredUiLanguage(&value));
  EXPECT_EQ(value, 7u);
}

TEST_F(UiLanguageTest, OtherValuesLeaveTheLanguageAsItWas) {
  // 256 and 0x01000000 have a zero or one in some byte: all four bytes count.
  for (const unsigned value : {5u, 7u, 256u, 0x01000000u, 0xFFFFFFFFu}) {
    StoreLanguage(value);
    uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
    EXPECT_EQ(ApplyStoredUiLanguage(), value);
    EXPECT_EQ(SunInUtf8(), "Солнце") << value;
    uiTextTable.languageOffset = UI_TEXT_ENGLISH;
    EXPECT_EQ(ApplyStoredUiLanguage(), value);
    EXPECT_EQ(SunInUtf8(), "Sun") << value;
    unsigned stored = 0;
    EXPECT_TRUE(ReadStoredUiLanguage(&stored));
    EXPECT_EQ(stored, value) << "the stored value must not be replaced";
  }
}

TEST_F(UiLanguageTest, ReadingAloneNeverWrites) {
  ASSERT_TRUE(EnsureSettingsKey());
  unsigned value = 7;
  EXPECT_FALSE(ReadStoredUiLanguage(&value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(ReadStoredUiLanguage(&value)) << "a value was written";
  StoreLanguage(1);
  EXPECT_TRUE(ReadStoredUiLanguage(&value));
  EXPECT_EQ(value, 1u);
}

}  // namespace
