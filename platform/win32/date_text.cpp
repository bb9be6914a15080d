// The overlay's date and time in the locale that SetCrtLocale chose for the
// C run-time, written by the system's date and time formats (not the
// run-time's "%#x" and "%X") so that they read as the Linux build's, for the
// system's time zone. The local time is the system's own conversion, not the
// run-time's localtime: that one reads a TZ variable in its own old syntax,
// which a POSIX TZ that Wine passes on (Europe/Moscow) turns into UTC.
#include "platform/system/date_text.h"

#include <clocale>
#include <string>

#include "platform/win32/local_time.h"
#include "platform/win32/wide_text.h"

namespace {

// The locale the run-time names with "C", as ICU's en_US_POSIX on Linux.
constexpr wchar_t kUnnamedLocale[] = L"en-US";

// The full date and the medium time as ICU writes them for the locales of
// the program's two languages, which the Linux build prints: the same
// letters and spaces (U+202F, the narrow no-break space, before "г." and
// the day period). The system's pictures take the genitive month after the
// day. Other locales get the system's own long date and time.
struct LocalePictures {
  const wchar_t* locale;
  const wchar_t* date;
  const wchar_t* time;
};

constexpr LocalePictures kLinuxPictures[] = {
    {L"en-US", L"dddd, MMMM d, yyyy", L"h:mm:ss\u202Ftt"},
    {L"ru-RU", L"dddd, d MMMM yyyy\u202F'г'.", L"HH:mm:ss"},
};

struct LocaleSearch {
  std::wstring language;
  std::wstring country;
  std::wstring found;
};

BOOL CALLBACK MatchLocaleNames(LPWSTR locale, DWORD, LPARAM data) {
  LocaleSearch* search = reinterpret_cast<LocaleSearch*>(data);
  wchar_t language[128] = L"", country[128] = L"";
  GetLocaleInfoEx(locale, LOCALE_SENGLISHLANGUAGENAME, language, 128);
  GetLocaleInfoEx(locale, LOCALE_SENGLISHCOUNTRYNAME, country, 128);
  if (search->language != language || search->country != country) return TRUE;
  search->found = locale;
  return FALSE;
}

// The run-time names its locale "Language_Country.CodePage" in the system's
// English names ("Russian_Russia.1251"); the system's name for the same
// locale ("ru-RU") is found among the system's locales. It is looked up
// again only when the run-time's locale changes: the panel asks every frame.
const std::wstring& RunTimeLocaleName() {
  static std::string namedFor;
  static std::wstring localeName = kUnnamedLocale;
  const char* runTimeName = setlocale(LC_TIME, nullptr);
  const std::string name = runTimeName != nullptr ? runTimeName : "C";
  if (name == namedFor) return localeName;
  namedFor = name;
  LocaleSearch search;
  const std::string languageAndCountry = name.substr(0, name.find('.'));
  const size_t underscore = languageAndCountry.find('_');
  if (underscore != std::string::npos && WideFromUtf8(languageAndCountry.substr(0, underscore), &search.language) &&
      WideFromUtf8(languageAndCountry.substr(underscore + 1), &search.country)) {
    // Specific locales only: a neutral one ("ru") may carry a country's name.
    EnumSystemLocalesEx(MatchLocaleNames, LOCALE_SPECIFICDATA, reinterpret_cast<LPARAM>(&search), nullptr);
  }
  localeName = search.found.empty() ? kUnnamedLocale : search.found;
  return localeName;
}

enum class MomentPart { Date, Time };

bool FormatLocalMoment(time_t moment, MomentPart part, std::string* utf8) {
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!LocalTimeAt(moment, &zone, &utc, &local)) return false;
  const std::wstring& locale = RunTimeLocaleName();
  const LocalePictures* pictures = nullptr;
  for (const LocalePictures& row : kLinuxPictures) {
    if (CompareStringOrdinal(locale.c_str(), -1, row.locale, -1, TRUE) == CSTR_EQUAL) pictures = &row;
  }
  wchar_t text[256];
  const int length =
      part == MomentPart::Date
          ? GetDateFormatEx(locale.c_str(), pictures != nullptr ? 0 : DATE_LONGDATE, &local,
                            pictures != nullptr ? pictures->date : nullptr, text, 256, nullptr)
          : GetTimeFormatEx(locale.c_str(), 0, &local, pictures != nullptr ? pictures->time : nullptr, text, 256);
  if (length <= 1) return false;
  *utf8 = Utf8FromSystemText(std::wstring_view(text, static_cast<size_t>(length - 1)));
  return true;
}

}  // namespace

bool FormatLongDate(time_t moment, std::string* utf8) { return FormatLocalMoment(moment, MomentPart::Date, utf8); }

bool FormatLongTime(time_t moment, std::string* utf8) { return FormatLocalMoment(moment, MomentPart::Time, utf8); }
