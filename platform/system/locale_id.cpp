#include "platform/system/system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr unsigned ENGLISH_UNITED_STATES = 0x0409;

// A POSIX language (with its modifier where the modifier picks a script) and
// country, and the Windows language id of the same: primary language and
// sublanguage. An empty country is the language's own default when no row
// names the country; without one the default is sublanguage 1.
struct LocaleIdRow {
  const char* language;
  const char* country;
  unsigned primary;
  unsigned sublanguage;
};

constexpr LocaleIdRow LOCALE_ID_ROWS[] = {
    {"ar", "SA", 1, 1},  {"ar", "IQ", 1, 2},  {"ar", "EG", 1, 3},  {"ar", "LY", 1, 4},
    {"ar", "DZ", 1, 5},  {"ar", "MA", 1, 6},  {"ar", "TN", 1, 7},  {"ar", "OM", 1, 8},
    {"ar", "YE", 1, 9},  {"ar", "SY", 1, 10}, {"ar", "JO", 1, 11}, {"ar", "LB", 1, 12},
    {"ar", "KW", 1, 13}, {"ar", "AE", 1, 14}, {"ar", "BH", 1, 15}, {"ar", "QA", 1, 16},
    {"bg", "BG", 2, 1},
    {"ca", "ES", 3, 1},
    {"zh", "TW", 4, 1},  {"zh", "CN", 4, 2},  {"zh", "HK", 4, 3},  {"zh", "SG", 4, 4},
    {"zh", "MO", 4, 5},
    {"cs", "CZ", 5, 1},
    {"da", "DK", 6, 1},
    {"de", "DE", 7, 1},  {"de", "CH", 7, 2},  {"de", "AT", 7, 3},  {"de", "LU", 7, 4},
    {"de", "LI", 7, 5},
    {"el", "GR", 8, 1},
    {"en", "US", 9, 1},  {"en", "GB", 9, 2},  {"en", "AU", 9, 3},  {"en", "CA", 9, 4},
    {"en", "NZ", 9, 5},  {"en", "IE", 9, 6},  {"en", "ZA", 9, 7},  {"en", "JM", 9, 8},
    {"en", "BZ", 9, 10}, {"en", "TT", 9, 11}, {"en", "ZW", 9, 12}, {"en", "PH", 9, 13},
    {"en", "IN", 9, 16}, {"en", "MY", 9, 17}, {"en", "SG", 9, 18},
    // Spain's own id is the modern sort order (3), as on current systems.
    {"es", "ES", 10, 3},  {"es", "MX", 10, 2},  {"es", "GT", 10, 4},  {"es", "CR", 10, 5},
    {"es", "PA", 10, 6},  {"es", "DO", 10, 7},  {"es", "VE", 10, 8},  {"es", "CO", 10, 9},
    {"es", "PE", 10, 10}, {"es", "AR", 10, 11}, {"es", "EC", 10, 12}, {"es", "CL", 10, 13},
    {"es", "UY", 10, 14}, {"es", "PY", 10, 15}, {"es", "BO", 10, 16}, {"es", "SV", 10, 17},
    {"es", "HN", 10, 18}, {"es", "NI", 10, 19}, {"es", "PR", 10, 20}, {"es", "US", 10, 21},
    {"fi", "FI", 11, 1},
    {"fr", "FR", 12, 1}, {"fr", "BE", 12, 2}, {"fr", "CA", 12, 3}, {"fr", "CH", 12, 4},
    {"fr", "LU", 12, 5}, {"fr", "MC", 12, 6},
    {"he", "IL", 13, 1}, {"iw", "IL", 13, 1},
    {"hu", "HU", 14, 1},
    {"is", "IS", 15, 1},
    {"it", "IT", 16, 1}, {"it", "CH", 16, 2},
    {"ja", "JP", 17, 1},
    {"ko", "KR", 18, 1},
    {"nl", "NL", 19, 1}, {"nl", "BE", 19, 2},
    {"nb", "NO", 20, 1}, {"no", "NO", 20, 1}, {"nn", "NO", 20, 2}, {"nn", "", 20, 2},
    {"pl", "PL", 21, 1},
    {"pt", "BR", 22, 1}, {"pt", "PT", 22, 2},
    {"ro", "RO", 24, 1}, {"ro", "MD", 24, 2},
    {"ru", "RU", 25, 1}, {"ru", "MD", 25, 2},
    {"hr", "HR", 26, 1}, {"hr", "BA", 26, 4},
    {"sr", "", 26, 3},   {"sr@latin", "", 26, 2},
    {"bs", "BA", 26, 5}, {"bs", "", 26, 5},
    {"sk", "SK", 27, 1},
    {"sq", "AL", 28, 1},
    {"sv", "SE", 29, 1}, {"sv", "FI", 29, 2},
    {"th", "TH", 30, 1},
    {"tr", "TR", 31, 1},
    {"ur", "PK", 32, 1}, {"ur", "IN", 32, 2},
    {"id", "ID", 33, 1},
    {"uk", "UA", 34, 1},
    {"be", "BY", 35, 1},
    {"sl", "SI", 36, 1},
    {"et", "EE", 37, 1},
    {"lv", "LV", 38, 1},
    {"lt", "LT", 39, 1},
    {"fa", "IR", 41, 1},
    {"vi", "VN", 42, 1},
    {"hy", "AM", 43, 1},
    {"az", "AZ", 44, 1},
    {"eu", "ES", 45, 1},
    {"mk", "MK", 47, 1},
    {"af", "ZA", 54, 1},
    {"ka", "GE", 55, 1},
    {"fo", "FO", 56, 1},
    {"hi", "IN", 57, 1},
    {"ms", "MY", 62, 1}, {"ms", "BN", 62, 2},
    {"kk", "KZ", 63, 1},
    {"ky", "KG", 64, 1},
    {"sw", "KE", 65, 1},
    {"uz", "UZ", 67, 1}, {"uz@cyrillic", "", 67, 2},
    {"tt", "RU", 68, 1},
    {"pa", "IN", 70, 1},
    {"gu", "IN", 71, 1},
    {"ta", "IN", 73, 1},
    {"te", "IN", 74, 1},
    {"kn", "IN", 75, 1},
    {"mr", "IN", 78, 1},
    {"sa", "IN", 79, 1},
    {"mn", "MN", 80, 1},
    {"gl", "ES", 86, 1},
    {"kok", "IN", 87, 1},
    {"syr", "SY", 90, 1},
};

unsigned MakeLocaleId(unsigned primary, unsigned sublanguage) {
  return primary | sublanguage << 10;
}

// ASCII only: locale names are ASCII, and the C library's case rules depend on
// the very locale being looked at.
bool SameAsciiText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char lowerA = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char lowerB = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (lowerA != lowerB) return false;
    if (lowerA == '\0') return true;
  }
}

// The id for a language and country: the row naming both, else the
// language's row with an empty country, else the language's sublanguage 1.
// False for a language the table does not know.
bool LookUpLocaleId(const char* language, const char* country, unsigned* localeId) {
  const LocaleIdRow* languageDefault = nullptr;
  const LocaleIdRow* anyOfLanguage = nullptr;
  for (const LocaleIdRow& row : LOCALE_ID_ROWS) {
    if (!SameAsciiText(row.language, language)) continue;
    if (SameAsciiText(row.country, country)) {
      *localeId = MakeLocaleId(row.primary, row.sublanguage);
      return true;
    }
    if (row.country[0] == '\0') languageDefault = &row;
    if (anyOfLanguage == nullptr) anyOfLanguage = &row;
  }
  if (languageDefault != nullptr) {
    *localeId = MakeLocaleId(languageDefault->primary, languageDefault->sublanguage);
    return true;
  }
  if (anyOfLanguage != nullptr) {
    *localeId = MakeLocaleId(anyOfLanguage->primary, 1);
    return true;
  }
  return false;
}

// Copies the part of `text` before the first of `stops` into a buffer of 16
// bytes; false when it does not fit.
bool CopyField(const char* text, const char* stops, char (&field)[16]) {
  const size_t length = strcspn(text, stops);
  if (length >= sizeof field) return false;
  memcpy(field, text, length);
  field[length] = '\0';
  return true;
}

const char* UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return nullptr;
}

}  // namespace

unsigned GetThreadLocaleId() {
  const char* name = UserLocaleName();
  if (name == nullptr) return ENGLISH_UNITED_STATES;

  // language[_COUNTRY][.codeset][@modifier]; "C" and "POSIX" are no language
  // of the table and so give the default like any unknown one.
  char language[16];
  char country[16] = "";
  char modifier[16] = "";
  if (!CopyField(name, "_.@", language)) return ENGLISH_UNITED_STATES;
  const char* underscore = name + strlen(language);
  if (*underscore == '_' && !CopyField(underscore + 1, ".@", country)) return ENGLISH_UNITED_STATES;
  const char* at = strchr(name, '@');
  if (at != nullptr && !CopyField(at + 1, "", modifier)) return ENGLISH_UNITED_STATES;

  unsigned localeId = ENGLISH_UNITED_STATES;
  // A modifier that picks a script ("sr@latin") makes a language of its own in
  // the table; any other ("de_DE@euro") changes nothing here.
  if (modifier[0] != '\0') {
    char languageWithModifier[sizeof language + sizeof modifier];
    snprintf(languageWithModifier, sizeof languageWithModifier, "%s@%s", language, modifier);
    if (LookUpLocaleId(languageWithModifier, country, &localeId)) return localeId;
  }
  LookUpLocaleId(language, country, &localeId);
  return localeId;
}
