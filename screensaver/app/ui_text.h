// Every text the screen saver shows, in English and in Russian, as
// Windows-1251 bytes looked up by key.
#pragma once

#include <cstddef>
#include <string>

enum UiTextKey : int {
  UI_TEXT_CONFIG_TITLE = 2,
  UI_TEXT_SHOW_STARS = 4,
  UI_TEXT_SHOW_PANEL = 5,
  UI_TEXT_OBSERVER_LOCATION = 6,
  UI_TEXT_LATITUDE = 7,
  UI_TEXT_LONGITUDE = 8,
  UI_TEXT_NORTHERN = 9,
  UI_TEXT_SOUTHERN = 10,
  UI_TEXT_EASTERN = 11,
  UI_TEXT_WESTERN = 12,
  UI_TEXT_LANGUAGE = 13,
  UI_TEXT_CITY_LIST = 15,
  UI_TEXT_ADD_PLACE = 16,
  UI_TEXT_DELETE_PLACE = 17,
  UI_TEXT_NAME = 18,
  UI_TEXT_SHOW_CLOUDS = 19,
  UI_TEXT_SHOW_DAY_NIGHT = 20,
  UI_TEXT_DOWNLOAD_MORE = 21,
  UI_TEXT_SHOW_CITY_LIGHTS = 22,
  UI_TEXT_ANGLE_FIELDS_HEADING = 25,
  UI_TEXT_CITY_LIST_FULL = 27,
  UI_TEXT_ADDITION_CAPTION = 28,
  UI_TEXT_NAME_ALREADY_LISTED = 29,     // format with the name (%s)
  UI_TEXT_ADDITION_QUESTION = 30,
  UI_TEXT_CITY_FILE_NOT_CREATED = 32,
  UI_TEXT_NO_CITY_SELECTED = 33,
  UI_TEXT_NAME_NOT_LISTED = 34,         // format with the name (%s)
  UI_TEXT_DELETION_CAPTION = 35,
  UI_TEXT_DELETION_QUESTION = 36,
  UI_TEXT_CITY_FILE_MISSING = 37,
  UI_TEXT_LONGITUDE_OUT_OF_RANGE = 39,
  UI_TEXT_LATITUDE_OUT_OF_RANGE = 40,
  UI_TEXT_NAME_TOO_LONG = 41,           // format with the longest length (%d)
  UI_TEXT_NAME_NOT_STORABLE = 42,
  UI_TEXT_NOT_MINUTES_OR_SECONDS = 43,  // format with the field's name (%s)
  UI_TEXT_MINUTES = 44,
  UI_TEXT_SECONDS = 45,
  UI_TEXT_PLACE_NEEDS_NAME = 46,
  UI_TEXT_ABOUT_TITLE = 50,
  UI_TEXT_ABOUT_MAKER = 51,
  UI_TEXT_ABOUT_BUTTON = 52,
  UI_TEXT_MOON = 55,
  UI_TEXT_SUN = 56,
  UI_TEXT_RISE = 57,
  UI_TEXT_SET = 58,
  UI_TEXT_DAY_LENGTH = 59,
  UI_TEXT_HEIGHT = 60,
  UI_TEXT_AZIMUTH = 61,
  UI_TEXT_LUNAR_DAY = 62,
  UI_TEXT_YOUR_COORDINATES = 63,
  UI_TEXT_SET_UP_LOCATION = 64,
  UI_TEXT_IN_ZODIAC_SIGN = 65,
  UI_TEXT_ZODIAC_FIRST = 68,  // Aries; the sign with index i is UI_TEXT_ZODIAC_FIRST + i
  UI_TEXT_ZODIAC_LAST = 79,   // Pisces
};

inline constexpr int UI_TEXT_KEY_COUNT = 100;

// Language offsets: slot = key + offset.
inline constexpr int UI_TEXT_RUSSIAN = 0;
inline constexpr int UI_TEXT_ENGLISH = 100;

struct UiTextTable {
  char* slots[2 * UI_TEXT_KEY_COUNT];  // own heap copies, null where there is no text
  int languageOffset;                  // UI_TEXT_RUSSIAN until a language is chosen
  bool loaded;
};

extern UiTextTable uiTextTable;

// The shared buffer for a text in immediate use, one more byte than the
// longest text stored and at least 10. It holds one text at a time.
extern char* uiTextScratch;
extern size_t uiTextScratchSize;

// Fills the table, the first time in the process: returns 1. Every later call
// returns 0 and changes nothing.
int LoadUiTexts();

// Copies the key's text in the current language into `destination`, cut to
// fit `capacity` and always terminated, and returns `destination`. A key
// without text, or outside 0..99, gives the empty text. When `destination` is
// uiTextScratch the whole scratch buffer is cleared first.
char* GetUiText(char* destination, size_t capacity, int key);

// The key's text in the current language, for callers that keep it.
std::string UiTextString(int key);

// Whether the texts are English rather than Russian.
bool EnglishUiTexts();
