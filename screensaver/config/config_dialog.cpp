/*
 * Runs the configuration dialog through two callbacks that ConfigDialogHandler hands out: one
 * fills the controls when the dialog opens, the other answers each command from a control. The
 * dialog shares its state with the location and city code through configLocation and cityList, so
 * the helpers here pass only control ids and list positions around. Display switches, the language
 * and a picked city are written to the settings as soon as they change. Typed coordinates only
 * raise a flag at first and are read from the fields when the user confirms or adds a place.
 * Before such a read the minutes and seconds must have been checked.
 */
#include "screensaver/config/config_dialog.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/crt_locale.h"
#include "common/settings_store.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/about_dialog.h"
#include "screensaver/config/city_file.h"
#include "screensaver/config/location.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

// Ties a check box to a one-byte setting. The same row serves loading and saving, so a new switch
// needs a row in the table below and no further code here.
struct DisplaySwitch {
  int controlId;
  const char* setting;
  // The state shown while the setting has never been written, as on a first run.
  bool onWhenAbsent;
};

constexpr DisplaySwitch DISPLAY_SWITCHES[] = {
    {SHOW_STARS_BOX, "ShowStar", true},
    {SHOW_PANEL_BOX, "ShowText", true},
    {SHOW_CLOUDS_BOX, "ShowClouds", true},
    {SHOW_DAY_NIGHT_BOX, "ShowDayNight", true},
    {SHOW_CITY_LIGHTS_BOX, "ShowCityLights", false},
};

struct ControlText {
  int controlId;
  int key;
};

// Captions that depend on the language alone. The hemisphere buttons are left out because their
// captions also depend on the sign of the location.
constexpr ControlText FIXED_TEXTS[] = {
    {SHOW_STARS_BOX, UI_TEXT_SHOW_STARS},
    {SHOW_PANEL_BOX, UI_TEXT_SHOW_PANEL},
    {SHOW_CLOUDS_BOX, UI_TEXT_SHOW_CLOUDS},
    {SHOW_DAY_NIGHT_BOX, UI_TEXT_SHOW_DAY_NIGHT},
    {SHOW_CITY_LIGHTS_BOX, UI_TEXT_SHOW_CITY_LIGHTS},
    {1012, UI_TEXT_OBSERVER_LOCATION},
    {kConfigLatitudeLabelId, UI_TEXT_LATITUDE},
    {1011, UI_TEXT_LONGITUDE},
    {1013, UI_TEXT_CITY_LIST},
    {ADD_PLACE_BUTTON, UI_TEXT_ADD_PLACE},
    {DELETE_PLACE_BUTTON, UI_TEXT_DELETE_PLACE},
    {1015, UI_TEXT_ANGLE_FIELDS_HEADING},
    {1019, UI_TEXT_LANGUAGE},
    {ABOUT_BUTTON, UI_TEXT_ABOUT_BUTTON},
};

// The table's formats take one argument each; the result is as long as it
// needs to be.
template <typename Argument>
std::string FormatText(const std::string& format, Argument argument) {
  // The first pass writes nothing and only measures. A result of 5 characters gets a buffer of 6,
  // since snprintf also writes a terminating zero, and the final resize drops that zero again. An
  // error or an empty result gives an empty string.
  const int length = std::snprintf(nullptr, 0, format.c_str(), argument);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), argument);
  text.resize(static_cast<size_t>(length));
  return text;
}

MessageAnswer ShowMessage(Dialog* dialog, const std::string& text, int captionKey, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok, int defaultButton = 0) {
  MessageBoxRequest request;
  request.text = text;
  request.caption = UiTextString(captionKey);
  request.icon = icon;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  return ShowMessageBox(dialog, request);
}

void WriteOneByte(const char* setting, unsigned char value) {
  WriteSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value);
}

// The runtime locale follows the language of the texts; the dialog's code
// page follows the city file, whose names it shows.
void FollowLanguage(Dialog* dialog) {
  SetCrtLocale(EnglishUiTexts() ? "English" : "Russian");
  SetDialogCodePage(dialog, CityFileCodePage());
}

// A stored value that is not a finite number would make nonsense of the
// fields, so it leaves the location in memory as it is. True when one was
// taken.
bool ReadStoredCoordinate(const char* setting, double* coordinate) {
  double stored = 0.0;
  if (!ReadSettingBytes(SETTINGS_SUBKEY, setting, &stored, sizeof stored) || !std::isfinite(stored)) return false;
  *coordinate = stored;
  return true;
}

void InitConfigDialog(Dialog* dialog, void*) {
  // Everything the dialog changes is saved at once, so the key must be there
  // from the start, also on a first run.
  EnsureSettingsKey();
  // The language has to be applied before anything below asks for it: the locale, the code page,
  // the texts and the choice of city all follow it.
  const unsigned storedLanguage = ApplyStoredUiLanguage();
  ResetList(dialog, LANGUAGE_LIST);
  AddListItem(dialog, LANGUAGE_LIST, "English");
  AddListItem(dialog, LANGUAGE_LIST, "Russian");
  // The position in this list is also the language number, 0 for English and 1 for Russian.
  // ChangeLanguage passes the position back as the language and stores it, so the order of the two
  // items must not change.
  SelectListItem(dialog, LANGUAGE_LIST, static_cast<int>(storedLanguage));
  FollowLanguage(dialog);
  LoadUiTexts();
  ApplyConfigDialogTexts(dialog, configLocation.latitude, configLocation.longitude);
  // A stored location is the user's: opening the dialog only shows it.
  const bool latitudeStored = ReadStoredCoordinate(LATITUDE_SETTING, &configLocation.latitude);
  // Both coordinates are read in statements of their own, so a missing latitude does not keep the
  // longitude from being read. Only when both were taken does the location count as stored; with
  // just one, the city list may still replace it.
  const bool longitudeStored = ReadStoredCoordinate(LONGITUDE_SETTING, &configLocation.longitude);
  ShowObserverLocation(dialog);
  FillCityListBox(dialog, latitudeStored && longitudeStored);
  for (const DisplaySwitch& displaySwitch : DISPLAY_SWITCHES) {
    // The default goes in before the read and stands when nothing is stored. Only the lowest bit
    // of a stored byte counts, so 3 shows as checked and 2 as unchecked.
    unsigned char value = displaySwitch.onWhenAbsent ? 1 : 0;
    ReadSettingBytes(SETTINGS_SUBKEY, displaySwitch.setting, &value, sizeof value);
    SetCheck(dialog, displaySwitch.controlId, (value & 1) != 0);
  }
}

void ChangeLanguage(Dialog* dialog) {
  const int position = GetListSelection(dialog, LANGUAGE_LIST);
  SelectUiLanguage(static_cast<unsigned>(position));
  FollowLanguage(dialog);
  ApplyConfigDialogTexts(dialog, configLocation.latitude, configLocation.longitude);
  WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, position);
  // Each language has its own current city. Without keepLocation the new language's city is
  // selected and the location moves to it, unless the user has typed a location of their own.
  FillCityListBox(dialog, false);
}

// Builds the question from configLocation, so ReadObserverLocation must have run first.
// SplitDegrees drops the sign, and the letter brings it back: -33.5 as latitude becomes 33
// degrees, 30 minutes, 0 seconds and S. Exactly 0 gives S or W, as on the hemisphere buttons.
std::string AdditionQuestion(const std::string& name) {
  const AngleParts latitude = SplitDegrees(configLocation.latitude);
  const AngleParts longitude = SplitDegrees(configLocation.longitude);
  char latitudeLine[128];
  std::snprintf(latitudeLine, sizeof latitudeLine, "%s: %d\xB0%d'%d\" %c  ", UiTextString(UI_TEXT_LATITUDE).c_str(),
                latitude.degrees, latitude.minutes, latitude.seconds, configLocation.latitude > 0 ? 'N' : 'S');
  char longitudeLine[128];
  std::snprintf(longitudeLine, sizeof longitudeLine, "%s: %d\xB0%d'%d\" %c \n\r", UiTextString(UI_TEXT_LONGITUDE).c_str(),
                longitude.degrees, longitude.minutes, longitude.seconds, configLocation.longitude > 0 ? 'E' : 'W');
  return UiTextString(UI_TEXT_ADDITION_QUESTION) + UiTextString(UI_TEXT_NAME) + ": " + name + "\n\r" + latitudeLine +
         longitudeLine;
}

void AddPlace(Dialog* dialog) {
  if (cityList.count >= CITY_LIST_CAPACITY) {
    ShowMessage(dialog, UiTextString(UI_TEXT_CITY_LIST_FULL), UI_TEXT_ADDITION_CAPTION, MessageIcon::Warning);
    return;
  }
  std::string name;
  GetItemText(dialog, CITY_LIST_CONTROL, &name);
  // An empty name is caught here as well, since the search then finds nothing either.
  if (name.find_first_not_of(" \t") == std::string::npos) {
    ShowMessage(dialog, UiTextString(UI_TEXT_PLACE_NEEDS_NAME), UI_TEXT_ADDITION_CAPTION, MessageIcon::Warning);
    FocusControl(dialog, CITY_LIST_CONTROL);
    return;
  }
  // The file holds names in its own code page and the reader keeps no more
  // than CITY_NAME_MAX_BYTES of them; refusing keeps the name the user sees
  // identical to the one stored, where storing it would turn letters into '?'
  // or cut it.
  if (HoldsUnstorableText(dialog, CITY_LIST_CONTROL)) {
    ShowMessage(dialog, UiTextString(UI_TEXT_NAME_NOT_STORABLE), UI_TEXT_ADDITION_CAPTION, MessageIcon::Warning);
    return;
  }
  if (name.size() > CITY_NAME_MAX_BYTES) {
    ShowMessage(dialog, FormatText(UiTextString(UI_TEXT_NAME_TOO_LONG), static_cast<int>(CITY_NAME_MAX_BYTES)),
                UI_TEXT_ADDITION_CAPTION, MessageIcon::Warning);
    return;
  }
  // Cities are found again by name, and equal names all lead to the first one, so a second place
  // of the same name could never be selected.
  if (FindListItemExact(dialog, CITY_LIST_CONTROL, name) >= 0) {
    ShowMessage(dialog, FormatText(UiTextString(UI_TEXT_NAME_ALREADY_LISTED), name.c_str()), UI_TEXT_ADDITION_CAPTION,
                MessageIcon::Warning);
    return;
  }
  // Text that is not a number would be read as 0, so the fields are checked before configLocation
  // is taken from them.
  if (!CheckMinutesAndSeconds(dialog)) return;
  ReadObserverLocation(dialog);
  if (ShowMessage(dialog, AdditionQuestion(name), UI_TEXT_ADDITION_CAPTION, MessageIcon::Information,
                  MessageButtons::YesNo) != MessageAnswer::Yes) {
    return;
  }
  if (!AppendCityRecord(name.c_str(), configLocation.latitude, configLocation.longitude)) {
    ShowMessage(dialog, UiTextString(UI_TEXT_CITY_FILE_NOT_CREATED), UI_TEXT_OBSERVER_LOCATION, MessageIcon::Warning);
    return;
  }
  AddListItem(dialog, CITY_LIST_CONTROL, name);
  // The list is sorted, so the new name can land anywhere and its position has to be looked up
  // after the insertion.
  const int position = FindListItemExact(dialog, CITY_LIST_CONTROL, name);
  if (position < 0) return;
  SelectCityByListIndex(dialog, position);
  SelectListItem(dialog, CITY_LIST_CONTROL, position);
}

void DeletePlace(Dialog* dialog) {
  std::string name;
  GetItemText(dialog, CITY_LIST_CONTROL, &name);
  const int position = FindListItemExact(dialog, CITY_LIST_CONTROL, name);
  if (position < 0) {
    const std::string text = name.empty() ? UiTextString(UI_TEXT_NO_CITY_SELECTED)
                                          : FormatText(UiTextString(UI_TEXT_NAME_NOT_LISTED), name.c_str());
    ShowMessage(dialog, text, UI_TEXT_DELETION_CAPTION, MessageIcon::Warning);
    return;
  }
  const std::string question = UiTextString(UI_TEXT_DELETION_QUESTION) + " - " + name;
  // The 1 makes the second button the default, so that confirming without reading does not delete
  // the place.
  if (ShowMessage(dialog, question, UI_TEXT_DELETION_CAPTION, MessageIcon::Warning, MessageButtons::YesNo, 1) !=
      MessageAnswer::Yes) {
    return;
  }
  DeleteListItem(dialog, CITY_LIST_CONTROL, position);
  if (!RemoveCityRecord(name.c_str())) {
    ShowMessage(dialog, UiTextString(UI_TEXT_CITY_FILE_MISSING), UI_TEXT_OBSERVER_LOCATION, MessageIcon::Warning);
    return;
  }
  // The selection moves to the place before the deleted one: after position 5 comes 4, and after 0
  // it stays at 0. The upper limit is applied last, so an empty list ends at -1, which
  // SelectCityByListIndex ignores.
  int next = position - 1;
  if (next < 0) next = 0;
  if (next > cityList.count - 1) next = cityList.count - 1;
  SelectCityByListIndex(dialog, next);
  SelectListItem(dialog, CITY_LIST_CONTROL, next);
}

void ConfirmLocation(Dialog* dialog) {
  if (!CheckMinutesAndSeconds(dialog)) return;
  // The copy must be taken before the read, because ReadObserverLocation overwrites both
  // configLocation and the settings before the range is known. A typed latitude of 95 degrees is
  // thus already stored when the check refuses it.
  const ObserverLocation saved = configLocation;
  ReadObserverLocation(dialog);
  if (!CheckObserverLocationRange(dialog)) {
    // A place out of range is not left stored, where the saver would draw
    // it: what was stored before is put back while the user corrects it.
    configLocation = saved;
    SaveObserverLocation();
    return;
  }
  SaveObserverLocation();
  EndDialog(dialog, kCommandOk);
}

void OnConfigCommand(Dialog* dialog, void*, int controlId, DialogNotification notification) {
  for (const DisplaySwitch& displaySwitch : DISPLAY_SWITCHES) {
    if (controlId == displaySwitch.controlId) {
      WriteOneByte(displaySwitch.setting, IsChecked(dialog, controlId) ? 1 : 0);
      return;
    }
  }
  // Relies on the six coordinate fields having consecutive ids, 1003 to 1008, with the hemisphere
  // buttons outside that range.
  if (controlId >= LATITUDE_DEGREES_FIELD && controlId <= LONGITUDE_SECONDS_FIELD) {
    // Focus moving through the fields notifies too; only typing counts.
    if (!IsEditModified(dialog, controlId)) return;
    // Clearing the mark makes the next notification count only if the user has typed again.
    SetEditModified(dialog, controlId, false);
    // From now on FillCityListBox selects no city by itself, so a change of language leaves the
    // user's location alone.
    WriteOneByte(PLACE_OTHER_SETTING, 1);
    return;
  }
  switch (controlId) {
    case kCommandOk:
      ConfirmLocation(dialog);
      break;
    case kCommandCancel:
      // Closes the dialog without taking anything back; switches, language and city changes are
      // already saved.
      EndDialog(dialog, kCommandCancel);
      break;
    case CITY_LIST_CONTROL:
      // The control also holds the name typed for a new place, so only a real selection may move
      // the location.
      if (notification != DialogNotification::SelectionChanged) return;
      SelectCityByListIndex(dialog, GetListSelection(dialog, CITY_LIST_CONTROL));
      WriteOneByte(PLACE_OTHER_SETTING, 0);
      break;
    case LATITUDE_HEMISPHERE_BUTTON:
      // Flips the sign in memory and the caption only. The settings get the new sign when the
      // fields are next read, which takes the hemisphere from the caption.
      ToggleLatitudeHemisphere(dialog);
      WriteOneByte(PLACE_OTHER_SETTING, 1);
      break;
    case LONGITUDE_HEMISPHERE_BUTTON:
      ToggleLongitudeHemisphere(dialog);
      WriteOneByte(PLACE_OTHER_SETTING, 1);
      break;
    case ADD_PLACE_BUTTON:
      AddPlace(dialog);
      break;
    case DELETE_PLACE_BUTTON:
      DeletePlace(dialog);
      break;
    case LANGUAGE_LIST:
      if (notification == DialogNotification::SelectionChanged) ChangeLanguage(dialog);
      break;
    case ABOUT_BUTTON:
      RunModalDialog(dialog, AboutDialogTemplate(), AboutDialogHandler());
      break;
    default:
      break;
  }
}

}  // namespace

DialogHandler ConfigDialogHandler() {
  DialogHandler handler;
  handler.init = InitConfigDialog;
  handler.command = OnConfigCommand;
  return handler;
}

void SetDialogItemUiText(Dialog* dialog, int controlId, int key) { SetItemText(dialog, controlId, UiTextString(key)); }

// Used both on opening and after a change of language. The location comes in as arguments because
// the hemisphere captions need its signs.
void ApplyConfigDialogTexts(Dialog* dialog, double latitude, double longitude) {
  SetDialogTitle(dialog, UiTextString(UI_TEXT_CONFIG_TITLE));
  for (const ControlText& text : FIXED_TEXTS) SetDialogItemUiText(dialog, text.controlId, text.key);
  ShowHemisphereCaptions(dialog, latitude, longitude);
}
