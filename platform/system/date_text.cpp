#include "platform/system/date_text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <clocale>
#include <memory>
#include <string_view>

namespace {

// glibc writes a script as a modifier ("sr_RS@latin"), ICU as a subtag of its
// own ("sr_Latn_RS"). Other modifiers ("@euro") change nothing in these forms.
struct ScriptModifier {
  std::string_view modifier;
  const char* script;
};

constexpr ScriptModifier SCRIPT_MODIFIERS[] = {{"latin", "Latn"}, {"cyrillic", "Cyrl"}};

// The C library decides the local time, whatever form TZ takes (a zone name, a
// POSIX rule, unset, or something that names no zone, which is UTC); ICU only
// writes it, in a fixed zone of the offset the C library found for the moment.
bool FormatLocalMoment(time_t moment, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                       std::string* utf8) {
  // localtime_r reads TZ only once per process unless asked again.
  tzset();
  tm local = {};
  if (localtime_r(&moment, &local) == nullptr) return false;
  const char* timeLocale = setlocale(LC_TIME, nullptr);
  const icu::Locale locale(IcuLocaleForPosixLocale(timeLocale != nullptr ? timeLocale : "C").c_str());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
  if (format == nullptr) return false;
  format->adoptTimeZone(new icu::SimpleTimeZone(static_cast<int32_t>(local.tm_gmtoff * 1000), "local"));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(moment) * 1000.0, text);
  if (text.isBogus() || text.isEmpty()) return false;
  utf8->clear();
  text.toUTF8String(*utf8);
  return true;
}

}  // namespace

std::string IcuLocaleForPosixLocale(std::string_view posixName) {
  const std::string_view language = posixName.substr(0, posixName.find_first_of("_.@"));
  if (language.empty() || language == "C" || language == "POSIX") return "en_US_POSIX";

  std::string icuName(language);
  const size_t at = posixName.find('@');
  if (at != std::string_view::npos) {
    for (const ScriptModifier& row : SCRIPT_MODIFIERS) {
      if (posixName.substr(at + 1) == row.modifier) icuName.append("_").append(row.script);
    }
  }
  if (language.size() < posixName.size() && posixName[language.size()] == '_') {
    const std::string_view rest = posixName.substr(language.size() + 1);
    icuName.append("_").append(rest.substr(0, rest.find_first_of(".@")));
  }
  return icuName;
}

bool FormatLongDate(time_t moment, std::string* utf8) {
  return FormatLocalMoment(moment, icu::DateFormat::kFull, icu::DateFormat::kNone, utf8);
}

bool FormatLongTime(time_t moment, std::string* utf8) {
  return FormatLocalMoment(moment, icu::DateFormat::kNone, icu::DateFormat::kMedium, utf8);
}
