// The C runtime locale of the screen saver, chosen from the user's locale id.
#pragma once

// The runtime's language name for a Windows locale id ("enu", "deu", "swiss",
// "rus"...), or "English" when the table keeps the English locale.
const char* CrtLocaleNameForLocaleId(unsigned localeId);

// The glibc locale of the same language and country as a runtime language name:
// "English" and "enu" give "en_US.UTF-8", "Russian" and "rus" "ru_RU.UTF-8",
// "swiss" "de_CH.UTF-8". Null for a name the table does not know.
const char* PosixLocaleForCrtName(const char* runtimeName);

// Sets the locale of all categories to the glibc locale for the runtime name,
// falling back to C.UTF-8 when that locale is not installed or the name is
// unknown. Returns the name of the locale now in force. On Windows the run-time
// takes the name itself, and "C" is the fallback.
const char* SetCrtLocale(const char* runtimeName);
