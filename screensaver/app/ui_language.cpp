/*
 * Turns the stored language number into uiTextTable.languageOffset, which text lookups add to each
 * key, so a switch shows at the next lookup without reloading texts.
 */
#include "screensaver/app/ui_language.h"

#include "common/settings_store.h"
#include "screensaver/app/ui_text.h"

bool ReadStoredUiLanguage(unsigned* value) {
  int32_t stored = 0;
  if (!ReadSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, &stored)) return false;
  *value = static_cast<unsigned>(stored);
  return true;
}

void SelectUiLanguage(unsigned storedValue) {
  if (storedValue == STORED_LANGUAGE_ENGLISH) uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  if (storedValue == STORED_LANGUAGE_RUSSIAN) uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
}

unsigned ApplyStoredUiLanguage() {
  // A failed read leaves this English preset, matching the 0 stored below.
  unsigned value = STORED_LANGUAGE_ENGLISH;
  if (!ReadStoredUiLanguage(&value)) WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, STORED_LANGUAGE_ENGLISH);
  SelectUiLanguage(value);
  return value;
}
