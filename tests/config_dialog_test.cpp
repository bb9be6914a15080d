// The configuration and About dialogs on the in-memory backend: what the user
// sees, what is stored when, and what is refused.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "platform/dialogs/dialog_memory.h"
#include "common/maker.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/about_dialog.h"
#include "screensaver/config/city_file.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/config/location.h"
#include "screensaver/resources/dialog_templates.h"
#include "tests/city_file_bytes.h"
#include "tests/config_home_fixture.h"

namespace {

// A place the user sees: its name in code-page bytes and its coordinates.
struct Place {
  std::string name;
  float latitude;
  float longitude;
};

void WriteCityFile(const std::string& path, const std::vector<Place>& places) {
  std::vector<TestRecord> records;
  for (const Place& place : places) records.push_back({place.name, place.latitude, place.longitude, 0, 0.0f});
  WriteFile(path, FileBytes(static_cast<int16_t>(places.size()), records));
}

// File order differs from the list's sorted order on purpose: positions are
// the sorted ones.
const std::vector<Place> ENGLISH_PLACES = {
    {"Moscow", 55.75f, 37.62f},   {"Novosibirsk", 55.03f, 82.93f}, {"Athens", 37.98f, 23.73f},
    {"Buenos Aires", -34.6f, -58.38f}, {"Auckland", -36.85f, 174.76f},
};
const std::vector<Place> RUSSIAN_PLACES = {
    {"Москва"_cp1251, 55.75f, 37.62f},
    {"Лондон"_cp1251, 51.5f, -0.12f},
    {"Киев"_cp1251, 50.45f, 30.52f},
};

std::string Text(const Dialog* dialog, int controlId) {
  std::string text;
  EXPECT_TRUE(GetItemText(dialog, controlId, &text)) << controlId;
  return text;
}

std::string SelectedCity(const Dialog* dialog) {
  std::string name;
  const int selection = GetListSelection(dialog, CITY_LIST_CONTROL);
  if (selection >= 0) GetListItemText(dialog, CITY_LIST_CONTROL, selection, &name);
  return name;
}

double StoredDouble(const char* setting) {
  double value = NAN;
  EXPECT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value)) << setting;
  return value;
}

// -1 when the setting is missing.
int StoredByte(const char* setting) {
  unsigned char value = 0;
  return ReadSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value) ? value : -1;
}

int32_t StoredInt32(const char* setting) {
  int32_t value = -99;
  EXPECT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value)) << setting;
  return value;
}

void StoreInt32(const char* setting, int32_t value) {
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value));
}

void StoreByte(const char* setting, unsigned char value) {
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value));
}

void StoreDouble(const char* setting, double value) {
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value));
}

void TypeLatitude(Dialog* dialog, const char* degrees, const char* minutes, const char* seconds) {
  ASSERT_TRUE(TypeIntoControl(dialog, LATITUDE_DEGREES_FIELD, degrees));
  ASSERT_TRUE(TypeIntoControl(dialog, LATITUDE_MINUTES_FIELD, minutes));
  ASSERT_TRUE(TypeIntoControl(dialog, LATITUDE_SECONDS_FIELD, seconds));
}

void TypeLongitude(Dialog* dialog, const char* degrees, const char* minutes, const char* seconds) {
  ASSERT_TRUE(TypeIntoControl(dialog, LONGITUDE_DEGREES_FIELD, degrees));
  ASSERT_TRUE(TypeIntoControl(dialog, LONGITUDE_MINUTES_FIELD, minutes));
  ASSERT_TRUE(TypeIntoControl(dialog, LONGITUDE_SECONDS_FIELD, seconds));
}

// Settings and both city files in a folder of the test's own, the time zone
// at UTC+3 unless a test moves it, English stored as the language.
class ConfigDialogTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    keptLanguageOffset_ = uiTextTable.languageOffset;
    const char* timeZone = getenv("TZ");
    keptTimeZone_ = timeZone != nullptr ? std::optional<std::string>(timeZone) : std::nullopt;
    SetTimeZone("<+03>-3");
    configLocation = {55.0 + 8.0 / 60.0, 60.0 + 8.0 / 60.0};
    ASSERT_TRUE(EnsureSettingsKey());
    // The user's own lists, which changes write in place.
    englishPath_ = configHome_ + "/data/velmora/town_en";
    russianPath_ = configHome_ + "/data/velmora/town_ru";
    std::filesystem::create_directories(configHome_ + "/data/velmora");
    StorePath(CITY_FILE_ENGLISH_SETTING, englishPath_);
    StorePath(CITY_FILE_RUSSIAN_SETTING, russianPath_);
    WriteCityFile(englishPath_, ENGLISH_PLACES);
    WriteCityFile(russianPath_, RUSSIAN_PLACES);
  }

  void TearDown() override {
    for (Dialog* dialog : opened_) CloseMemoryDialog(dialog);
    if (keptTimeZone_) {
      setenv("TZ", keptTimeZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    std::setlocale(LC_ALL, "C");
    uiTextTable.languageOffset = keptLanguageOffset_;
    ConfigHomeTest::TearDown();
  }

  static void SetTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  static void StorePath(const char* valueName, const std::string& path) {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, valueName, path.c_str(), path.size()));
  }

  Dialog* Open() {
    Dialog* dialog = OpenMemoryDialog(ConfigDialogTemplate(), ConfigDialogHandler(), &script_);
    opened_.push_back(dialog);
    return dialog;
  }

  std::string EnglishFile() const { return ReadWholeFile(englishPath_).value_or("<missing>"); }

  // The last message box's text, caption and icon.
  const MessageBoxRequest& LastMessage() const { return script_.messageBoxes.back(); }

  MemoryDialogScript script_;
  std::vector<Dialog*> opened_;
  std::string englishPath_;
  std::string russianPath_;

 private:
  int keptLanguageOffset_ = UI_TEXT_RUSSIAN;
  std::optional<std::string> keptTimeZone_;
};

TEST(SplitDegreesTest, TruncatesDegreesAndMinutesAndCarriesRoundedSeconds) {
  struct Case {
    double angle;
    AngleParts parts;
  };
  const Case cases[] = {
      {56.0 - 1e-6, {56, 0, 0}},      // seconds round to 60 and carry twice
      {-33.5, {33, 30, 0}},           // the sign is the hemisphere's business
      {10.25, {10, 15, 0}},
      {10.0 + 29.7 / 3600.0, {10, 0, 30}},  // seconds are rounded, not cut
      {0.0, {0, 0, 0}},
      {-0.0001, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const AngleParts parts = SplitDegrees(c.angle);
    EXPECT_EQ(parts.degrees, c.parts.degrees) << c.angle;
    EXPECT_EQ(parts.minutes, c.parts.minutes) << c.angle;
    EXPECT_EQ(parts.seconds, c.parts.seconds) << c.angle;
  }
}

TEST_F(ConfigDialogTest, WithoutAStoredCityTheTimeZoneChoosesIt) {
  struct Case {
    const char* zone;
    int32_t language;
    std::string city;  // the city list's bytes
    const char* currentSetting;
    float latitude;
  };
  const Case cases[] = {
      {"<+03>-3", 0, "Moscow", CURRENT_CITY_ENGLISH_SETTING, 55.75f},
      {"<+03>-3", 1, "Москва"_cp1251, CURRENT_CITY_RUSSIAN_SETTING, 55.75f},
      {"<-02>2", 0, "Athens", CURRENT_CITY_ENGLISH_SETTING, 37.98f},  // no city for -2: the first place
      {"<+0530>-5:30", 0, "Novosibirsk", CURRENT_CITY_ENGLISH_SETTING, 55.03f},  // rounds to +6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    SetTimeZone(c.zone);
    StoreInt32("Language", c.language);
    StoreInt32(CURRENT_CITY_ENGLISH_SETTING, -1);
    StoreInt32(CURRENT_CITY_RUSSIAN_SETTING, -1);
    Dialog* dialog = Open();
    EXPECT_EQ(SelectedCity(dialog), c.city);
    EXPECT_EQ(StoredInt32(c.currentSetting), GetListSelection(dialog, CITY_LIST_CONTROL));
    EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(c.latitude));
    EXPECT_EQ(Text(dialog, LATITUDE_DEGREES_FIELD), std::to_string(static_cast<int>(std::fabs(c.latitude))));
  }
}

TEST_F(ConfigDialogTest, DialogOpensInTheStoredLanguageWithItsLocationShown) {
  StoreInt32("Language", 1);
  StoreByte(PLACE_OTHER_SETTING, 1);
  StoreDouble("Latitude", -(33.0 + 30.0 / 60.0));
  StoreDouble("Longitude", 151.0 + 12.0 / 60.0 + 36.0 / 3600.0);
  Dialog* dialog = Open();
  EXPECT_EQ(GetDialogTitle(dialog), " Параметры заставки \"Velmora\""_cp1251);
  EXPECT_EQ(Text(dialog, kConfigLatitudeLabelId), "Широта"_cp1251);
  EXPECT_EQ(Text(dialog, ABOUT_BUTTON), "О программе"_cp1251);
  EXPECT_EQ(Text(dialog, LANGUAGE_LIST), "Russian");
  const std::vector<std::string> fields = {Text(dialog, 1003), Text(dialog, 1004), Text(dialog, 1005),
                                           Text(dialog, 1006), Text(dialog, 1007), Text(dialog, 1008)};
  EXPECT_EQ(fields, (std::vector<std::string>{"33", "30", "0", "151", "12", "36"}));
  EXPECT_EQ(Text(dialog, LATITUDE_HEMISPHERE_BUTTON), "Южная"_cp1251);
  EXPECT_EQ(Text(dialog, LONGITUDE_HEMISPHERE_BUTTON), "Восточная"_cp1251);
  EXPECT_EQ(GetListSelection(dialog, CITY_LIST_CONTROL), -1);
}

TEST_F(ConfigDialogTest, TypedCoordinatesSurviveReopeningWithACityStored) {
  Dialog* dialog = Open();
  ASSERT_TRUE(PickListRow(dialog, CITY_LIST_CONTROL, 2));  // Buenos Aires
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 0);
  EXPECT_EQ(StoredInt32(CURRENT_CITY_ENGLISH_SETTING), 2);
  ASSERT_TRUE(TypeIntoControl(dialog, LATITUDE_DEGREES_FIELD, "12"));
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 1);
  EXPECT_FALSE(IsEditModified(dialog, LATITUDE_DEGREES_FIELD));
  ASSERT_TRUE(ClickControl(dialog, kCommandOk));

  Dialog* reopened = Open();
  EXPECT_EQ(Text(reopened, LATITUDE_DEGREES_FIELD), "12");
  EXPECT_EQ(Text(reopened, LATITUDE_HEMISPHERE_BUTTON), "Southern");
  EXPECT_EQ(GetListSelection(reopened, CITY_LIST_CONTROL), -1);
  EXPECT_LT(StoredDouble("Latitude"), -12.0);
}

TEST_F(ConfigDialogTest, HemisphereButtonsFlipTheLocationAndMarkItTyped) {
  Dialog* dialog = Open();  // Moscow: north and east
  ASSERT_TRUE(ClickControl(dialog, LATITUDE_HEMISPHERE_BUTTON));
  EXPECT_EQ(Text(dialog, LATITUDE_HEMISPHERE_BUTTON), "Southern");
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 1);
  EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(55.75f));  // not saved by the button
  ASSERT_TRUE(ClickControl(dialog, LONGITUDE_HEMISPHERE_BUTTON));
  EXPECT_EQ(Text(dialog, LONGITUDE_HEMISPHERE_BUTTON), "Western");
  ASSERT_TRUE(ClickControl(dialog, kCommandOk));
  EXPECT_EQ(StoredDouble("Latitude"), -static_cast<double>(55.75f));
  EXPECT_NEAR(StoredDouble("Longitude"), -37.62, 1.0 / 3600.0);
}

TEST_F(ConfigDialogTest, LatitudeZeroIsSouthernAndIsStoredAsZero) {
  StoreByte(PLACE_OTHER_SETTING, 1);
  StoreDouble("Latitude", 0.0);
  StoreDouble("Longitude", 0.0);
  Dialog* dialog = Open();
  EXPECT_EQ(Text(dialog, LATITUDE_HEMISPHERE_BUTTON), "Southern");
  EXPECT_EQ(Text(dialog, LONGITUDE_HEMISPHERE_BUTTON), "Western");
  ASSERT_TRUE(ClickControl(dialog, kCommandOk));
  int result = 0;
  EXPECT_TRUE(MemoryDialogEnded(dialog, &result));
  EXPECT_EQ(result, kCommandOk);
  EXPECT_EQ(StoredDouble("Latitude"), 0.0);
}

// Under a locale whose decimal separator is a comma the typed numbers read
// the same, with either separator.
TEST_F(ConfigDialogTest, TypedNumbersReadAlikeWhateverTheLocale) {
  struct Case {
    const char* degrees;
    const char* minutes;
    double latitude;
  };
  const Case cases[] = {
      {"10,5", "0", 10.5},
      {"10.5", "0", 10.5},
      {" +7", "30", 7.5},
      {"7", "7,5", 7.125},
      {"abc", "30", 0.5},
  };
  StoreInt32("Language", 1);
  Dialog* dialog = Open();
  std::setlocale(LC_ALL, "ru_RU.UTF-8");  // when installed; the cases hold without it too
  ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, "Unlisted"));
  for (const Case& c : cases) {
    TypeLatitude(dialog, c.degrees, c.minutes, "0");
    ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));  // reads the fields; the question is declined
    EXPECT_NEAR(StoredDouble("Latitude"), c.latitude, 1e-12) << c.degrees << " " << c.minutes;
  }
}

// Minutes and seconds take numbers of at least 0 and below 60, nothing else:
// the first field that holds another text is named, gets the focus, and
// nothing is read or stored; the dialog stays open.
TEST_F(ConfigDialogTest, MinutesAndSecondsThatAreNoneAreRefusedByName) {
  struct Case {
    int language;
    std::vector<const char*> fields;  // latitude degrees, minutes, seconds, longitude degrees, minutes, seconds
    int refusedField;                 // 0: accepted
    std::string message;
  };
  const Case cases[] = {
      {0, {"-12", "ab7x", "99.5", "37", "0", "0"}, LATITUDE_MINUTES_FIELD,
       "Latitude, minutes: enter a number of at least 0 and less than 60."},
      {0, {"12", "7", "99.5", "37", "0", "0"}, LATITUDE_SECONDS_FIELD,
       "Latitude, seconds: enter a number of at least 0 and less than 60."},
      {0, {"10", "60", "75", "37", "0", "0"}, LATITUDE_MINUTES_FIELD,
       "Latitude, minutes: enter a number of at least 0 and less than 60."},
      {0, {"10", "0", "0", "37", "-1", "0"}, LONGITUDE_MINUTES_FIELD,
       "Longitude, minutes: enter a number of at least 0 and less than 60."},
      {0, {"10", "0", "0", "37", "5", ""}, LONGITUDE_SECONDS_FIELD,
       "Longitude, seconds: enter a number of at least 0 and less than 60."},
      {0, {"10", "0", "0", "37", "5", "1e1"}, LONGITUDE_SECONDS_FIELD,
       "Longitude, seconds: enter a number of at least 0 and less than 60."},
      {1, {"10", "0", "0", "37", "5x", "0"}, LONGITUDE_MINUTES_FIELD,
       "Долгота, минуты: введите число не меньше 0 и меньше 60."_cp1251},
      {0, {"10", " 59 ", "59,99", "37", "0.5", "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StoreInt32("Language", c.language);
    StoreDouble("Latitude", 1.0);
    StoreDouble("Longitude", 2.0);
    StoreByte(PLACE_OTHER_SETTING, 1);
    script_.messageBoxes.clear();
    Dialog* dialog = Open();
    TypeLatitude(dialog, c.fields[0], c.fields[1], c.fields[2]);
    TypeLongitude(dialog, c.fields[3], c.fields[4], c.fields[5]);
    ASSERT_TRUE(ClickControl(dialog, kCommandOk));
    int result = 0;
    EXPECT_EQ(MemoryDialogEnded(dialog, &result), c.refusedField == 0);
    if (c.refusedField == 0) {
      EXPECT_TRUE(script_.messageBoxes.empty());
      EXPECT_NEAR(StoredDouble("Latitude"), 10.0 + 59.0 / 60 + 59.99 / 3600, 1e-12);
      continue;
    }
    ASSERT_EQ(script_.messageBoxes.size(), 1u);
    EXPECT_EQ(LastMessage().text, c.message);
    EXPECT_EQ(LastMessage().caption, "Velmora");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Warning);
    EXPECT_EQ(FocusedMemoryControl(dialog), c.refusedField);
    EXPECT_EQ(StoredDouble("Latitude"), 1.0);
    EXPECT_EQ(StoredDouble("Longitude"), 2.0);
  }
}

// Adding checks the same before it asks, and a new place needs a name.
TEST_F(ConfigDialogTest, AddingNeedsANameAndMinutesAndSecondsInRange) {
  struct Case {
    const char* name;
    const char* latitudeSeconds;
    std::string message;
    int focused;
  };
  const Case cases[] = {
      {"", "0", "Type the new place's name in the field above the list,\n\r the location will not be added!",
       CITY_LIST_CONTROL},
      {"  ", "0", "Type the new place's name in the field above the list,\n\r the location will not be added!",
       CITY_LIST_CONTROL},
      {"Dacha", "60", "Latitude, seconds: enter a number of at least 0 and less than 60.", LATITUDE_SECONDS_FIELD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    script_.messageBoxes.clear();
    script_.messageAnswers.assign({MessageAnswer::Yes});
    Dialog* dialog = Open();
    const std::string fileBefore = EnglishFile();
    const double latitudeBefore = StoredDouble("Latitude");
    ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, c.name));
    TypeLatitude(dialog, "12", "0", c.latitudeSeconds);
    ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
    ASSERT_EQ(script_.messageBoxes.size(), 1u);
    EXPECT_EQ(LastMessage().text, c.message);
    EXPECT_EQ(LastMessage().icon, MessageIcon::Warning);
    EXPECT_EQ(FocusedMemoryControl(dialog), c.focused);
    EXPECT_EQ(EnglishFile(), fileBefore);
    EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), static_cast<int>(ENGLISH_PLACES.size()));
    EXPECT_EQ(StoredDouble("Latitude"), latitudeBefore);
  }
}

// A refused place is not left stored: the saver would draw it. What was
// stored before stays.
TEST_F(ConfigDialogTest, RangeCheckNamesTheLongitudeFirstKeepsTheDialogOpenAndTheStoredPlace) {
  struct Case {
    const char* latitudeDegrees;
    const char* latitudeMinutes;
    const char* longitudeDegrees;
    int messageKey;  // 0: accepted
  };
  const Case cases[] = {
      {"90", "30", "10", UI_TEXT_LATITUDE_OUT_OF_RANGE},
      {"95", "0", "190", UI_TEXT_LONGITUDE_OUT_OF_RANGE},
      {"90", "0", "180", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.latitudeDegrees) + " " + c.longitudeDegrees);
    script_.messageBoxes.clear();
    Dialog* dialog = Open();
    const double latitudeBefore = StoredDouble("Latitude"), longitudeBefore = StoredDouble("Longitude");
    TypeLatitude(dialog, c.latitudeDegrees, c.latitudeMinutes, "0");
    TypeLongitude(dialog, c.longitudeDegrees, "0", "0");
    ASSERT_TRUE(ClickControl(dialog, kCommandOk));
    int result = 0;
    EXPECT_EQ(MemoryDialogEnded(dialog, &result), c.messageKey == 0);
    if (c.messageKey == 0) {
      EXPECT_TRUE(script_.messageBoxes.empty());
    } else {
      ASSERT_EQ(script_.messageBoxes.size(), 1u);
      EXPECT_EQ(LastMessage().text, UiTextString(c.messageKey));
      EXPECT_EQ(LastMessage().caption, "Velmora");
      EXPECT_EQ(LastMessage().icon, MessageIcon::Warning);
    }
    if (c.messageKey == 0) {
      EXPECT_EQ(StoredDouble("Latitude"), 90.0);
      EXPECT_EQ(StoredDouble("Longitude"), 180.0);
    } else {
      EXPECT_EQ(StoredDouble("Latitude"), latitudeBefore);
      EXPECT_EQ(StoredDouble("Longitude"), longitudeBefore);
    }
  }
}

TEST_F(ConfigDialogTest, AddingAsksWithTheTypedPlaceAndSelectsIt) {
  Dialog* dialog = Open();
  ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, "Tromso"));
  TypeLatitude(dialog, "69", "39", "0");
  TypeLongitude(dialog, "18", "57", "0");
  StoreByte(PLACE_OTHER_SETTING, 1);
  script_.messageAnswers.push_back(MessageAnswer::Yes);
  ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
  ASSERT_EQ(script_.messageBoxes.size(), 1u);
  EXPECT_EQ(LastMessage().text,
            "In the list the new location will be added:\n\rName: Tromso\n\r"
            "Latitude: 69\xB0" "39'0\" N  Longitude: 18\xB0" "57'0\" E \n\r");
  EXPECT_EQ(LastMessage().caption, "Addition to the list");
  EXPECT_EQ(LastMessage().buttons, MessageButtons::YesNo);
  EXPECT_EQ(SelectedCity(dialog), "Tromso");
  EXPECT_EQ(StoredInt32(CURRENT_CITY_ENGLISH_SETTING), GetListSelection(dialog, CITY_LIST_CONTROL));
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 1);  // adding leaves it alone
  LoadCityList();
  ASSERT_EQ(cityList.count, 6);
  EXPECT_EQ(cityList.entries[5].name, "Tromso");
  EXPECT_FLOAT_EQ(cityList.entries[5].latitude, 69.65f);
}

TEST_F(ConfigDialogTest, DecliningTheAdditionKeepsTheFileButTheReadLocation) {
  Dialog* dialog = Open();
  const std::string fileBefore = EnglishFile();
  ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, "Tromso"));
  TypeLatitude(dialog, "69", "39", "0");
  script_.messageAnswers.push_back(MessageAnswer::No);
  ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
  EXPECT_EQ(EnglishFile(), fileBefore);
  EXPECT_DOUBLE_EQ(StoredDouble("Latitude"), 69.65);
  EXPECT_EQ(FindListItemExact(dialog, CITY_LIST_CONTROL, "Tromso"), -1);
}

TEST_F(ConfigDialogTest, AddingIsRefusedWithAReasonAndNothingChanges) {
  struct Case {
    const char* what;
    std::string name;  // typed as UTF-8, as the desktop hands it over
    int places;        // in the file; 0 for the usual five
    std::string message;
  };
  const std::string longName(CITY_NAME_MAX_BYTES + 1, 'x');
  const Case cases[] = {
      // A full list is refused before the name is looked at.
      {"full", "place1", CITY_LIST_CAPACITY,
       "It is impossible to add the new location!\n\rAt first delete from the list unused cities, then try again."},
      {"listed, other case", "mOSCOW", 0,
       "The name: mOSCOW already is in the list,\n\r the location will not be added!"},
      {"too long", longName, 0, "The name is longer than 200 characters,\n\r the location will not be added!"},
      // Cyrillic in the English list, whose file holds Windows-1252.
      {"not in the code page", "Москва", 0,
       "The name holds characters that this list cannot store,\n\r the location will not be added!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.places > 0) {
      std::vector<Place> places;
      for (int i = 0; i < c.places; ++i) places.push_back({"place" + std::to_string(i), 1.0f, 2.0f});
      WriteCityFile(englishPath_, places);
    } else {
      WriteCityFile(englishPath_, ENGLISH_PLACES);
    }
    const std::string fileBefore = EnglishFile();
    script_.messageBoxes.clear();
    script_.messageAnswers.assign({MessageAnswer::Yes});
    Dialog* dialog = Open();
    const int rowsBefore = GetListItemCount(dialog, CITY_LIST_CONTROL);
    ASSERT_TRUE(TypeUnicodeIntoControl(dialog, CITY_LIST_CONTROL, c.name));
    ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
    ASSERT_EQ(script_.messageBoxes.size(), 1u);
    EXPECT_EQ(LastMessage().text, c.message);
    EXPECT_EQ(LastMessage().caption, "Addition to the list");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Warning);
    EXPECT_EQ(EnglishFile(), fileBefore);
    EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), rowsBefore);
  }
}

TEST_F(ConfigDialogTest, AddingANameOfTheLongestLengthStoresItWhole) {
  const std::string name(CITY_NAME_MAX_BYTES, 'y');
  Dialog* dialog = Open();
  ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, name));
  script_.messageAnswers.push_back(MessageAnswer::Yes);
  ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
  LoadCityList();
  ASSERT_EQ(cityList.count, 6);
  EXPECT_EQ(cityList.entries[5].name, name);
}

TEST_F(ConfigDialogTest, AddingWithoutAUsableFileSaysSo) {
  std::filesystem::remove_all(configHome_ + "/data");
  WriteFile(configHome_ + "/data", "a file where the user's data folder must be");
  StorePath(CITY_FILE_ENGLISH_SETTING, configHome_ + "/no/such/folder/town_en");
  Dialog* dialog = Open();
  ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, "Tromso"));
  script_.messageAnswers.push_back(MessageAnswer::Yes);
  ASSERT_TRUE(ClickControl(dialog, ADD_PLACE_BUTTON));
  ASSERT_EQ(script_.messageBoxes.size(), 2u);
  EXPECT_EQ(LastMessage().text, "Can not create file! the City will not be added!");
  EXPECT_EQ(LastMessage().caption, "Observer's Location");
  EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), 0);
}

TEST_F(ConfigDialogTest, DeletingAnUnlistedNameSaysWhich) {
  struct Case {
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {"", "The city is not selected from the list!"},
      {"Atlantis", "The Name 'Atlantis' is absent in the list!"},
  };
  Dialog* dialog = Open();
  const std::string fileBefore = EnglishFile();
  for (const Case& c : cases) {
    ASSERT_TRUE(TypeIntoControl(dialog, CITY_LIST_CONTROL, c.typed));
    ASSERT_TRUE(ClickControl(dialog, DELETE_PLACE_BUTTON));
    EXPECT_EQ(LastMessage().text, c.message);
    EXPECT_EQ(LastMessage().caption, "Deleting from the list");
  }
  EXPECT_EQ(script_.messageBoxes.size(), 2u);
  EXPECT_EQ(EnglishFile(), fileBefore);
  EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), 5);
}

TEST_F(ConfigDialogTest, DeletingTheFirstPlaceAsksThenSelectsTheNewFirst) {
  Dialog* dialog = Open();
  ASSERT_TRUE(PickListRow(dialog, CITY_LIST_CONTROL, 0));  // Athens
  script_.messageAnswers.assign({MessageAnswer::No, MessageAnswer::Yes});
  ASSERT_TRUE(ClickControl(dialog, DELETE_PLACE_BUTTON));
  EXPECT_EQ(LastMessage().text, "Are you sure, that you want to delete the location - Athens");
  EXPECT_EQ(LastMessage().buttons, MessageButtons::YesNo);
  EXPECT_EQ(LastMessage().defaultButton, 1);
  EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), 5);  // No keeps it

  ASSERT_TRUE(ClickControl(dialog, DELETE_PLACE_BUTTON));
  EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), 4);
  EXPECT_EQ(SelectedCity(dialog), "Auckland");
  EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(-36.85f));
  LoadCityList();
  EXPECT_EQ(cityList.count, 4);
  for (int i = 0; i < cityList.count; ++i) EXPECT_NE(cityList.entries[i].name, "Athens");
}

TEST_F(ConfigDialogTest, DeletingTheOnlyPlaceLeavesNoSelectionAndTheLocation) {
  WriteCityFile(englishPath_, {{"Lonely", 12.0f, 34.0f}});
  Dialog* dialog = Open();
  ASSERT_EQ(SelectedCity(dialog), "Lonely");
  script_.messageAnswers.push_back(MessageAnswer::Yes);
  ASSERT_TRUE(ClickControl(dialog, DELETE_PLACE_BUTTON));
  EXPECT_EQ(GetListItemCount(dialog, CITY_LIST_CONTROL), 0);
  EXPECT_EQ(GetListSelection(dialog, CITY_LIST_CONTROL), -1);
  EXPECT_EQ(Text(dialog, LATITUDE_DEGREES_FIELD), "12");
  EXPECT_EQ(StoredDouble("Latitude"), 12.0);
}

TEST_F(ConfigDialogTest, SwitchingTheLanguageRestoresThatLanguagesOwnCity) {
  StoreInt32(CURRENT_CITY_RUSSIAN_SETTING, 0);  // Киев
  Dialog* dialog = Open();
  ASSERT_EQ(SelectedCity(dialog), "Moscow");

  ASSERT_TRUE(PickListRow(dialog, LANGUAGE_LIST, 1));
  EXPECT_EQ(StoredInt32("Language"), 1);
  EXPECT_EQ(GetDialogTitle(dialog), " Параметры заставки \"Velmora\""_cp1251);
  EXPECT_EQ(SelectedCity(dialog), "Киев"_cp1251);
  EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(50.45f));
  EXPECT_EQ(Text(dialog, LATITUDE_HEMISPHERE_BUTTON), "Северная"_cp1251);

  ASSERT_TRUE(PickListRow(dialog, LANGUAGE_LIST, 0));
  EXPECT_EQ(StoredInt32("Language"), 0);
  EXPECT_EQ(SelectedCity(dialog), "Moscow");
  EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(55.75f));
  EXPECT_EQ(Text(dialog, LATITUDE_HEMISPHERE_BUTTON), "Northern");
}

// The stored position of the chosen city names another place once the list
// changed under it (an update, a place deleted elsewhere): the city is found
// again by its name and its coordinates, and opening the dialog never moves
// a location the user chose.
TEST_F(ConfigDialogTest, AStoredPositionThatNamesAnotherPlaceFindsTheChosenCityAgain) {
  struct Case {
    const char* what;
    std::vector<Place> listAfter;
    bool nameStored;       // settings of earlier versions have none
    const char* selected;  // "": none
  };
  const Place dacha = {"Dacha Zvenigorod", 55.73f, 36.86f};
  const Place mudanjiang = {"Mudanjiang", 44.58f, 129.6f};
  std::vector<Place> before = ENGLISH_PLACES;
  before.push_back(dacha);
  before.push_back(mudanjiang);
  std::vector<Place> withoutDacha = ENGLISH_PLACES;
  withoutDacha.push_back(mudanjiang);
  std::vector<Place> moscowMoved = withoutDacha;
  moscowMoved[0].latitude = 55.76f;
  std::vector<Place> moscowGone(withoutDacha.begin() + 1, withoutDacha.end());
  const Case cases[] = {
      {"a place before it gone", withoutDacha, true, "Moscow"},
      {"a place before it gone, no name stored", withoutDacha, false, "Moscow"},
      {"moved in the new list", moscowMoved, true, ""},
      {"gone from the list", moscowGone, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCityFile(englishPath_, before);
    Dialog* dialog = Open();
    const int moscow = FindListItemExact(dialog, CITY_LIST_CONTROL, "Moscow");
    ASSERT_TRUE(PickListRow(dialog, CITY_LIST_CONTROL, moscow));
    ASSERT_TRUE(ClickControl(dialog, kCommandOk));
    // OK stored the location as the fields show it, to the second.
    const double latitude = StoredDouble("Latitude"), longitude = StoredDouble("Longitude");
    ASSERT_EQ(latitude, 55.75);
    if (!c.nameStored) {
      ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, CURRENT_CITY_NAME_ENGLISH_SETTING, "", 0));
    }

    WriteCityFile(englishPath_, c.listAfter);
    Dialog* reopened = Open();
    EXPECT_EQ(SelectedCity(reopened), c.selected);
    EXPECT_EQ(StoredDouble("Latitude"), latitude);
    EXPECT_EQ(StoredDouble("Longitude"), longitude);
    EXPECT_EQ(Text(reopened, LATITUDE_DEGREES_FIELD), "55");
    EXPECT_EQ(Text(reopened, LATITUDE_MINUTES_FIELD), "45");
    if (c.selected[0] != '\0') {
      EXPECT_EQ(StoredInt32(CURRENT_CITY_ENGLISH_SETTING), GetListSelection(reopened, CITY_LIST_CONTROL));
    }
  }
}

TEST_F(ConfigDialogTest, SwitchingTheLanguageKeepsATypedLocation) {
  StoreByte(PLACE_OTHER_SETTING, 1);
  StoreDouble("Latitude", 1.5);
  Dialog* dialog = Open();
  ASSERT_TRUE(PickListRow(dialog, LANGUAGE_LIST, 1));
  EXPECT_EQ(GetListSelection(dialog, CITY_LIST_CONTROL), -1);
  EXPECT_EQ(Text(dialog, LATITUDE_MINUTES_FIELD), "30");
  EXPECT_EQ(StoredDouble("Latitude"), 1.5);
}

TEST_F(ConfigDialogTest, SettingsAreSavedWhenChangedAndCancelKeepsThem) {
  Dialog* dialog = Open();
  // Opening: the missing language is written, the location shown is saved,
  // the switches show their defaults (the city lights off, the rest on)
  // without being written.
  EXPECT_EQ(StoredInt32("Language"), 0);
  EXPECT_EQ(StoredDouble("Latitude"), static_cast<double>(55.75f));
  struct Switch {
    int box;
    const char* setting;
    bool onWhenAbsent;
  };
  const Switch switches[] = {{SHOW_STARS_BOX, "ShowStar", true},
                             {SHOW_PANEL_BOX, "ShowText", true},
                             {SHOW_CLOUDS_BOX, "ShowClouds", true},
                             {SHOW_DAY_NIGHT_BOX, "ShowDayNight", true},
                             {SHOW_CITY_LIGHTS_BOX, "ShowCityLights", false}};
  for (const Switch& s : switches) {
    EXPECT_EQ(IsChecked(dialog, s.box), s.onWhenAbsent) << s.setting;
    EXPECT_EQ(StoredByte(s.setting), -1) << s.setting;
  }
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), -1);  // only the user's choices write it

  for (const Switch& s : switches) {
    ASSERT_TRUE(ClickControl(dialog, s.box));
    EXPECT_EQ(StoredByte(s.setting), s.onWhenAbsent ? 0 : 1) << s.setting;
  }
  ASSERT_TRUE(ClickControl(dialog, SHOW_CLOUDS_BOX));
  EXPECT_EQ(StoredByte("ShowClouds"), 1);
  ASSERT_TRUE(PickListRow(dialog, CITY_LIST_CONTROL, 4));  // Novosibirsk
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 0);
  ASSERT_TRUE(PressEscape(dialog));
  int result = 0;
  ASSERT_TRUE(MemoryDialogEnded(dialog, &result));
  EXPECT_EQ(result, kCommandCancel);

  Dialog* reopened = Open();
  EXPECT_FALSE(IsChecked(reopened, SHOW_STARS_BOX));
  EXPECT_TRUE(IsChecked(reopened, SHOW_CLOUDS_BOX));
  EXPECT_TRUE(IsChecked(reopened, SHOW_CITY_LIGHTS_BOX));
  EXPECT_EQ(SelectedCity(reopened), "Novosibirsk");
  EXPECT_EQ(StoredInt32(CURRENT_CITY_ENGLISH_SETTING), 4);
}

// The About dialog hands its addresses to the desktop's opener; a stand-in
// opener on the PATH writes down what it was given.
class AboutDialogTest : public ConfigDialogTest {
 protected:
  void SetUp() override {
    ConfigDialogTest::SetUp();
    const char* path = getenv("PATH");
    keptPath_ = path != nullptr ? path : "";
    const std::string bin = configHome_ + "/bin";
    std::filesystem::create_directories(bin);
    openerLog_ = configHome_ + "/opened";
    {
      std::ofstream opener(bin + "/xdg-open");
      opener << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << openerLog_ << "'\nprintf '\\n' >> '" << openerLog_
             << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (bin + ":" + keptPath_).c_str(), 1);
  }

  void TearDown() override {
    setenv("PATH", keptPath_.c_str(), 1);
    ConfigDialogTest::TearDown();
  }

  std::string keptPath_;
  std::string openerLog_;
};

struct AboutVisit {
  std::string title;
  std::string makerLine;
  std::string downloadLine;
  bool openerFinished[2] = {false, false};
  int result = 0;
};

void VisitAbout(Dialog* about, void* context) {
  AboutVisit* visit = static_cast<AboutVisit*>(context);
  visit->title = GetDialogTitle(about);
  visit->makerLine = Text(about, ABOUT_MAKER_LINE);
  visit->downloadLine = Text(about, ABOUT_DOWNLOAD_LINE);
  const int buttons[] = {ABOUT_WEB_BUTTON, ABOUT_MAIL_BUTTON};
  for (int i = 0; i < 2; ++i) {
    ClickControl(about, buttons[i]);
    int status = 0;
    visit->openerFinished[i] = wait(&status) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ClickControl(about, kCommandOk);
  MemoryDialogEnded(about, &visit->result);
}

TEST_F(AboutDialogTest, ShowsItsTextsAndOpensTheSiteAndAMailToTheMaker) {
  StoreInt32("Language", 1);
  AboutVisit visit;
  script_.driveChild = VisitAbout;
  script_.driveChildContext = &visit;
  Dialog* dialog = Open();
  ASSERT_TRUE(ClickControl(dialog, ABOUT_BUTTON));
  EXPECT_EQ(visit.title, "О заставке \"Velmora\""_cp1251);
  EXPECT_EQ(visit.makerLine, UiTextString(UI_TEXT_ABOUT_MAKER));
  EXPECT_EQ(visit.downloadLine, "Вы можете скачать другие заставки с веб-сайта"_cp1251);
  ASSERT_TRUE(visit.openerFinished[0]);
  ASSERT_TRUE(visit.openerFinished[1]);
  EXPECT_EQ(ReadWholeFile(openerLog_).value_or(""),
            std::string("http://velmora.quorvane.org|\nmailto:velmora@quorvane.org?Subject=\"Velmora\"|\n"));
  const std::vector<DialogCall>& calls = MemoryDialogCalls(dialog);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, "RunModalDialog");
  EXPECT_EQ(calls.back().controlId, kAboutDialogId);
  EXPECT_EQ(visit.result, kCommandOk);
  EXPECT_FALSE(MemoryDialogEnded(dialog, nullptr));
}

}  // namespace
