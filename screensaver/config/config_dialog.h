// The configuration dialog (template 2003): the language, the display
// switches, the observer's location and the city database. Almost every
// change is saved the moment it is made; OK only checks the location.
#pragma once

#include "platform/dialogs/dialog.h"

inline constexpr int ADD_PLACE_BUTTON = 1016;
inline constexpr int DELETE_PLACE_BUTTON = 1017;
inline constexpr int LANGUAGE_LIST = 1021;
inline constexpr int ABOUT_BUTTON = 1024;
inline constexpr int SHOW_STARS_BOX = 1014;
inline constexpr int SHOW_PANEL_BOX = 1018;
inline constexpr int SHOW_CLOUDS_BOX = 1020;
inline constexpr int SHOW_DAY_NIGHT_BOX = 1022;
inline constexpr int SHOW_CITY_LIGHTS_BOX = 1027;

// The handler of the configuration dialog; it keeps its state in the
// process's location and city records.
DialogHandler ConfigDialogHandler();

// Sets the control's text to the key's text in the current language.
void SetDialogItemUiText(Dialog* dialog, int controlId, int key);

// Puts every text of the configuration dialog into the current language; the
// hemisphere captions follow the given location.
void ApplyConfigDialogTexts(Dialog* dialog, double latitude, double longitude);
