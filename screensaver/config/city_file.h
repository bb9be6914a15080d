// The city database files "town_en" and "town_ru": the places the
// configuration dialog offers as observer locations, and the list of them in
// memory for the current language.
//
// A file is a little-endian signed 16-bit count followed by that many records
// back to back: zoneHours (int16), latitude, longitude, auxValue (float32
// each), then the name in the file's code page and a zero byte. Names are kept
// as those bytes: town_en holds Windows-1252, town_ru Windows-1251.
//
// A list that comes with an installation is never written: every change goes
// to the user's own copy (UsersCityListCopy, common/installed_files.h), made
// from it on the first change and named by the settings from then on. A
// change replaces the whole copy (base/files.h): it keeps its mode, a new one
// gets 0644 less the umask, and a symbolic link at its path stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/codepage.h"

inline constexpr int CITY_LIST_CAPACITY = 1350;
// Longest name the reader keeps, not counting its zero byte; a longer one is
// cut to this length, and the add operation stores no more.
inline constexpr size_t CITY_NAME_MAX_BYTES = 200;
// The largest file read: a full list with the longest names kept takes under
// 300 KB, so a larger file is no city file, and is neither read nor changed.
inline constexpr size_t CITY_FILE_MAX_BYTES = 1 << 20;

// The settings that hold each file's path.
inline constexpr char CITY_FILE_ENGLISH_SETTING[] = "places00";
inline constexpr char CITY_FILE_RUSSIAN_SETTING[] = "places01";
inline constexpr char CURRENT_CITY_ENGLISH_SETTING[] = "CityCurrent_en";
inline constexpr char CURRENT_CITY_RUSSIAN_SETTING[] = "CityCurrent_ru";
// The selected city's name beside its position: a position names another
// place once the list changed under it (an update, a place added or deleted
// in the other program), and the name finds the city again.
inline constexpr char CURRENT_CITY_NAME_ENGLISH_SETTING[] = "CityName_en";
inline constexpr char CURRENT_CITY_NAME_RUSSIAN_SETTING[] = "CityName_ru";

struct CityRecord {
  std::string name;   // code-page bytes, no zero byte
  float latitude;     // degrees, north positive
  float longitude;    // degrees, east positive
  int16_t zoneHours;  // carried as read, 0 for places the user adds
  float auxValue;     // carried as read, 0 for places the user adds
};

// The places of the current language's file, in file order.
struct CityList {
  int16_t count;
  CityRecord entries[CITY_LIST_CAPACITY];
};

extern CityList cityList;

// Position of the selected city in each language's sorted city list, -1 when
// none was chosen; refreshed from the settings by LoadCityList.
struct CurrentCityIndexes {
  int32_t english;
  int32_t russian;
};

extern CurrentCityIndexes currentCityIndex;

// The code page of the current language's city file.
const CodePage& CityFileCodePage();


// Ensures the settings key and refills cityList and currentCityIndex from the
// current language's file: the user's copy when there is one, else the
// settings' path, else the default install folder's file. A missing path or
// file, or one that cannot be read or is larger than CITY_FILE_MAX_BYTES
// (noted on stderr), gives an empty list. A damaged file gives the records that could be read whole (at most
// CITY_LIST_CAPACITY, names cut to CITY_NAME_MAX_BYTES) and one note on
// stderr. False only when the settings key cannot be ensured; the list is then
// left as it was.
bool LoadCityList();

// Adds a place at the end of the current language's file, creating the file
// when it does not exist, and as the next entry of cityList. It follows the
// file's whole counted records, which the count then numbers: bytes beyond
// them (a record left uncounted, or one cut off) are dropped. The coordinates
// are stored as the nearest 32-bit floats, in the file and in the list alike;
// the name is cut to CITY_NAME_MAX_BYTES. False, with nothing changed, when
// the file is there but cannot be read, cannot be created or replaced, or
// already holds CITY_LIST_CAPACITY records.
bool AppendCityRecord(const char* name, double latitude, double longitude);

// Removes the first record, in file order, whose name equals `name` without
// regard to case, from the current language's file and from cityList. The
// file is replaced as a whole, so an interrupted removal leaves the old file.
// No match changes nothing and is a success. False when the file cannot be
// read or its replacement cannot be written.
bool RemoveCityRecord(const char* name);
