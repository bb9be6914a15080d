#include "screensaver/config/location.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "platform/system/system.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/city_file.h"

ObserverLocation configLocation = {55.0 + 8.0 / 60.0, 60.0 + 8.0 / 60.0};

namespace {

// Fields and captions are read as far as the dialog ever showed them.
constexpr size_t FIELD_TEXT_LIMIT = 18;

constexpr double ONE_MINUTE = 0.016666666666666666;
constexpr double ONE_SECOND = 0.0002777777777777778;

// Whole number, halves upward, for negative values as well.
int RoundHalfUp(double value) {
  const double whole = std::floor(value);
  return static_cast<int>(whole) + (value - whole >= 0.5 ? 1 : 0);
}

// The decimal separator may be typed either way: the dialog runs under
// locales that use a comma, and people keep typing a point there.
double ParseCoordinateText(std::string_view text) {
  text = text.substr(0, FIELD_TEXT_LIMIT);
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::string number;
  if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
    if (text[start] == '-') number += '-';
    ++start;
  }
  bool sawDigit = false;
  bool sawSeparator = false;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
      sawDigit = true;
    } else if ((c == '.' || c == ',') && !sawSeparator) {
      number += '.';
      sawSeparator = true;
    } else {
      break;
    }
  }
  if (!sawDigit) return 0.0;
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::fixed);
  return error == std::errc() ? value : 0.0;
}

// A number as the minutes and seconds take it: digits with at most one
// decimal point or comma, blanks around them allowed, and below 60.
bool IsMinutesOrSeconds(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool sawDigit = false;
  bool sawSeparator = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      sawDigit = true;
    } else if ((c == '.' || c == ',') && !sawSeparator) {
      sawSeparator = true;
    } else {
      return false;
    }
  }
  return sawDigit && text.size() <= FIELD_TEXT_LIMIT && ParseCoordinateText(text) < 60.0;
}

void SetField(Dialog* dialog, int controlId, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetItemText(dialog, controlId, text);
}

double ReadField(const Dialog* dialog, int controlId) {
  std::string text;
  GetItemText(dialog, controlId, &text);
  return ParseCoordinateText(text);
}

double ReadAngle(const Dialog* dialog, int degreesField) {
  return ReadField(dialog, degreesField) + ReadField(dialog, degreesField + 1) * ONE_MINUTE +
         ReadField(dialog, degreesField + 2) * ONE_SECOND;
}

bool CaptionIs(const Dialog* dialog, int controlId, int key) {
  std::string caption;
  GetItemText(dialog, controlId, &caption);
  return caption.substr(0, FIELD_TEXT_LIMIT) == UiTextString(key);
}

void ShowWarning(Dialog* dialog, const std::string& text) {
  MessageBoxRequest request;
  request.text = text;
  request.caption = "Velmora";
  request.icon = MessageIcon::Warning;
  ShowMessageBox(dialog, request);
}

struct TimeZoneCity {
  int hoursEast;
  const char* english;
  const char* russian;
};

constexpr TimeZoneCity TIME_ZONE_CITIES[] = {
    {-10, "Honolulu", "Гонолулу"_cp1251},
    {-9, "Barrow (s)", "Барроу"_cp1251},
    {-8, "Los Angeles Ap (s)", "Лос Анжелес"_cp1251},
    {-7, "Williston", ""},
    {-6, "Chicago Co", "Чикаго"_cp1251},
    {-5, "New York", "Нью-Йорк"_cp1251},
    {-4, "Caracas", "Каракас"_cp1251},
    {-3, "Buenos Aires", "Буэнос Айрес"_cp1251},
    {0, "London", "Лондон"_cp1251},
    {1, "Paris", "Париж"_cp1251},
    {2, "Athens", "Киев"_cp1251},
    {3, "Moscow", "Москва"_cp1251},
    {4, "Samara", "Самара"_cp1251},
    {5, "Ekaterinburg", "Екатеринбург"_cp1251},
    {6, "Novosibirsk", "Новосибирск"_cp1251},
    {7, "Bangkok", "Красноярск"_cp1251},
    {8, "Hong Kong", "Иркутск"_cp1251},
    {9, "Tokyo", "Якутск"_cp1251},
    {10, "Canberra", "Владивосток"_cp1251},
    {11, "Magadan", "Магадан"_cp1251},
    {12, "Auckland", "Оклэнд"_cp1251},
};

const char* TimeZoneCityName(int hoursEast) {
  for (const TimeZoneCity& city : TIME_ZONE_CITIES) {
    if (city.hoursEast == hoursEast) return EnglishUiTexts() ? city.english : city.russian;
  }
  return "";
}

int32_t* CurrentCityIndexOfLanguage() {
  return EnglishUiTexts() ? &currentCityIndex.english : &currentCityIndex.russian;
}

const char* CurrentCityNameSetting() {
  return EnglishUiTexts() ? CURRENT_CITY_NAME_ENGLISH_SETTING : CURRENT_CITY_NAME_RUSSIAN_SETTING;
}

// List positions are positions in the control's sorted order, so a city is
// found by asking where its name sits; equal names all map to the first.
// The index in cityList of the city at that position, -1 for none.
int CityAtListPosition(const Dialog* dialog, int position) {
  if (position < 0) return -1;
  for (int i = 0; i < cityList.count; ++i) {
    if (FindListItemExact(dialog, CITY_LIST_CONTROL, cityList.entries[i].name) == position) return i;
  }
  return -1;
}

void StoreCurrentCity(int position, const CityRecord& city) {
  int32_t* current = CurrentCityIndexOfLanguage();
  *current = position;
  WriteSettingInt32(SETTINGS_SUBKEY, EnglishUiTexts() ? CURRENT_CITY_ENGLISH_SETTING : CURRENT_CITY_RUSSIAN_SETTING,
                    *current);
  WriteSettingBytes(SETTINGS_SUBKEY, CurrentCityNameSetting(), city.name.data(), city.name.size());
}

// Whether the city is the stored one: of the stored name (when one is stored;
// settings of earlier versions have none), and with `keepLocation` at
// configLocation as the fields show it, to the second: OK stores what the
// fields show.
bool IsStoredCity(const CityRecord& city, const std::string& storedName, bool keepLocation) {
  if (!storedName.empty() && !EqualIgnoringCase(CityFileCodePage(), city.name, storedName)) return false;
  return !keepLocation || (std::fabs(city.latitude - configLocation.latitude) <= ONE_SECOND &&
                           std::fabs(city.longitude - configLocation.longitude) <= ONE_SECOND);
}

// The list position of the stored city: the stored position when its place
// is the stored one, else the first place that is, -1 when none is. Of places
// of one name only the first can be selected.
int StoredCityPosition(const Dialog* dialog, int storedPosition, bool keepLocation) {
  char name[CITY_NAME_MAX_BYTES + 1] = {};
  ReadSettingBytes(SETTINGS_SUBKEY, CurrentCityNameSetting(), name, CITY_NAME_MAX_BYTES);
  const std::string storedName = name;
  const int atStoredPosition = CityAtListPosition(dialog, storedPosition);
  if (atStoredPosition >= 0 && IsStoredCity(cityList.entries[atStoredPosition], storedName, keepLocation)) {
    return storedPosition;
  }
  for (int i = 0; i < cityList.count; ++i) {
    if (!IsStoredCity(cityList.entries[i], storedName, keepLocation)) continue;
    const int position = FindListItemExact(dialog, CITY_LIST_CONTROL, cityList.entries[i].name);
    if (CityAtListPosition(dialog, position) == i) return position;
  }
  return -1;
}

}  // namespace

AngleParts SplitDegrees(double angle) {
  const double magnitude = std::fabs(angle);
  AngleParts parts;
  parts.degrees = static_cast<int>(magnitude);
  const double minutes = (magnitude - parts.degrees) * 60.0;
  parts.minutes = static_cast<int>(minutes);
  parts.seconds = RoundHalfUp((minutes - parts.minutes) * 60.0);
  if (parts.seconds == 60) {
    parts.seconds = 0;
    ++parts.minutes;
  }
  if (parts.minutes == 60) {
    parts.minutes = 0;
    ++parts.degrees;
  }
  return parts;
}

void ShowHemisphereCaptions(Dialog* dialog, double latitude, double longitude) {
  SetItemText(dialog, LATITUDE_HEMISPHERE_BUTTON, UiTextString(latitude > 0 ? UI_TEXT_NORTHERN : UI_TEXT_SOUTHERN));
  SetItemText(dialog, LONGITUDE_HEMISPHERE_BUTTON, UiTextString(longitude > 0 ? UI_TEXT_EASTERN : UI_TEXT_WESTERN));
}

void SaveObserverLocation() {
  WriteSettingBytes(SETTINGS_SUBKEY, LATITUDE_SETTING, &configLocation.latitude, sizeof configLocation.latitude);
  WriteSettingBytes(SETTINGS_SUBKEY, LONGITUDE_SETTING, &configLocation.longitude,
                    sizeof configLocation.longitude);
}

void ShowObserverLocation(Dialog* dialog) {
  const AngleParts latitude = SplitDegrees(configLocation.latitude);
  const AngleParts longitude = SplitDegrees(configLocation.longitude);
  SetField(dialog, LATITUDE_DEGREES_FIELD, latitude.degrees);
  SetField(dialog, LATITUDE_MINUTES_FIELD, latitude.minutes);
  SetField(dialog, LATITUDE_SECONDS_FIELD, latitude.seconds);
  SetField(dialog, LONGITUDE_DEGREES_FIELD, longitude.degrees);
  SetField(dialog, LONGITUDE_MINUTES_FIELD, longitude.minutes);
  SetField(dialog, LONGITUDE_SECONDS_FIELD, longitude.seconds);
  ShowHemisphereCaptions(dialog, configLocation.latitude, configLocation.longitude);
  SaveObserverLocation();
}

void ReadObserverLocation(Dialog* dialog) {
  configLocation.latitude = ReadAngle(dialog, LATITUDE_DEGREES_FIELD);
  configLocation.longitude = ReadAngle(dialog, LONGITUDE_DEGREES_FIELD);
  if (!CaptionIs(dialog, LATITUDE_HEMISPHERE_BUTTON, UI_TEXT_NORTHERN)) configLocation.latitude = -configLocation.latitude;
  if (!CaptionIs(dialog, LONGITUDE_HEMISPHERE_BUTTON, UI_TEXT_EASTERN)) {
    configLocation.longitude = -configLocation.longitude;
  }
  SaveObserverLocation();
}

void ToggleLatitudeHemisphere(Dialog* dialog) {
  configLocation.latitude = -configLocation.latitude;
  ShowHemisphereCaptions(dialog, configLocation.latitude, configLocation.longitude);
}

void ToggleLongitudeHemisphere(Dialog* dialog) {
  configLocation.longitude = -configLocation.longitude;
  ShowHemisphereCaptions(dialog, configLocation.latitude, configLocation.longitude);
}

bool CheckMinutesAndSeconds(Dialog* dialog) {
  struct AnglePartField {
    int controlId;
    int angleKey;
    int partKey;
  };
  constexpr AnglePartField FIELDS[] = {
      {LATITUDE_MINUTES_FIELD, UI_TEXT_LATITUDE, UI_TEXT_MINUTES},
      {LATITUDE_SECONDS_FIELD, UI_TEXT_LATITUDE, UI_TEXT_SECONDS},
      {LONGITUDE_MINUTES_FIELD, UI_TEXT_LONGITUDE, UI_TEXT_MINUTES},
      {LONGITUDE_SECONDS_FIELD, UI_TEXT_LONGITUDE, UI_TEXT_SECONDS},
  };
  for (const AnglePartField& field : FIELDS) {
    std::string text;
    GetItemText(dialog, field.controlId, &text);
    if (IsMinutesOrSeconds(text)) continue;
    const std::string fieldName = UiTextString(field.angleKey) + ", " + UiTextString(field.partKey);
    char message[256];
    std::snprintf(message, sizeof message, UiTextString(UI_TEXT_NOT_MINUTES_OR_SECONDS).c_str(), fieldName.c_str());
    ShowWarning(dialog, message);
    FocusControl(dialog, field.controlId);
    return false;
  }
  return true;
}

bool CheckObserverLocationRange(Dialog* dialog) {
  if (std::fabs(configLocation.longitude) > 180.0) {
    ShowWarning(dialog, UiTextString(UI_TEXT_LONGITUDE_OUT_OF_RANGE));
    return false;
  }
  if (std::fabs(configLocation.latitude) > 90.0) {
    ShowWarning(dialog, UiTextString(UI_TEXT_LATITUDE_OUT_OF_RANGE));
    return false;
  }
  return true;
}

void SelectCityByListIndex(Dialog* dialog, int position) {
  const int index = CityAtListPosition(dialog, position);
  if (index < 0) return;
  const CityRecord& city = cityList.entries[index];
  StoreCurrentCity(position, city);
  configLocation.latitude = city.latitude;
  configLocation.longitude = city.longitude;
  ShowObserverLocation(dialog);
}

void FillCityListBox(Dialog* dialog, bool keepLocation) {
  LoadCityList();
  ResetList(dialog, CITY_LIST_CONTROL);
  for (int i = 0; i < cityList.count; ++i) AddListItem(dialog, CITY_LIST_CONTROL, cityList.entries[i].name);
  int32_t* current = CurrentCityIndexOfLanguage();
  const bool cityChosen = *current != -1;
  if (*current == -1) *current = FindTimeZoneCity(dialog);
  if (*current == -1) *current = 0;
  unsigned char placeOther = 0;
  ReadSettingBytes(SETTINGS_SUBKEY, PLACE_OTHER_SETTING, &placeOther, sizeof placeOther);
  if (placeOther != 0) return;
  // Until the user chose a city, the location is no choice of the user's.
  if (!cityChosen) {
    SelectCityByListIndex(dialog, *current);
    SelectListItem(dialog, CITY_LIST_CONTROL, *current);
    return;
  }
  const int position = StoredCityPosition(dialog, *current, keepLocation);
  if (position < 0) return;
  // A kept location stays as the user left it, which OK stored to the whole
  // second shown rather than as the city's own coordinates.
  if (keepLocation) {
    StoreCurrentCity(position, cityList.entries[CityAtListPosition(dialog, position)]);
  } else {
    SelectCityByListIndex(dialog, position);
  }
  SelectListItem(dialog, CITY_LIST_CONTROL, position);
}

// Only the zone's standard offset counts, so the default city does not move
// with daylight saving time.
int FindTimeZoneCity(Dialog* dialog) {
  const TimeZoneInformation zone = GetTimeZoneInformationAt(CurrentTime());
  const int hoursEast = RoundHalfUp(-static_cast<double>(zone.bias) / 60.0);
  const char* name = TimeZoneCityName(hoursEast);
  if (name[0] == '\0') return -1;
  return FindListItemExact(dialog, CITY_LIST_CONTROL, name);
}
