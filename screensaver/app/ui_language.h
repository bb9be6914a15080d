// The language of the screen saver's texts, kept in the settings as
// "Language" under "Setting": a 4-byte integer, 0 English and 1 Russian.
#pragma once

inline constexpr char UI_LANGUAGE_SETTING[] = "Language";
inline constexpr unsigned STORED_LANGUAGE_ENGLISH = 0;
inline constexpr unsigned STORED_LANGUAGE_RUSSIAN = 1;

// Reads the stored value without writing anything. False, with *value
// untouched, when it cannot be read.
bool ReadStoredUiLanguage(unsigned* value);

// Sets the text table's language for a stored value: 0 English, 1 Russian;
// any other value leaves the language as it is.
void SelectUiLanguage(unsigned storedValue);

// The start-up rule: reads the stored value, storing 0 in its place when it
// cannot be read (a failed write is ignored), selects the language for it and
// returns it.
unsigned ApplyStoredUiLanguage();
