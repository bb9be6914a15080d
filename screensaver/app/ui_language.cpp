#include "screensaver/app/ui_language.h"

#include "common/settings_store.h"
#include "screensaver/app/ui_text.h"

namespace {

constexpr int STORED_SIZE = 4;

}  // namespace

// The value is little-endian on disk whatever the processor, as the registry
// format has it.
bool ReadStoredUiLanguage(unsigned* value) {
  unsigned char bytes[STORED_SIZE] = {};
  if (!ReadSettingBytes(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, bytes, sizeof bytes)) return false;
  *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned>(bytes[3]) << 24;
  return true;
}

void SelectUiLanguage(unsigned storedValue) {
  if (storedValue == STORED_LANGUAGE_ENGLISH) uiTextTable.languageOffset = UI_TEXT_ENGLISH;
  if (storedValue == STORED_LANGUAGE_RUSSIAN) uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
}

unsigned ApplyStoredUiLanguage() {
  unsigned value = STORED_LANGUAGE_ENGLISH;
  if (!ReadStoredUiLanguage(&value)) {
    const unsigned char zero[STORED_SIZE] = {};
    WriteSettingBytes(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, zero, sizeof zero);
  }
  SelectUiLanguage(value);
  return value;
}
