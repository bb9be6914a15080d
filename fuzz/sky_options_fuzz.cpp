// velmora-sky's option reader on argument vectors made from the bytes, split
// at each zero byte. Beyond what the sanitizers catch:
// - the verdict matches the command line's grammar, checked here on its own:
//   GNU long options "--name value" and "--name=value", names shortened while
//   they stay unambiguous, -h as the one short option, "--" ending the
//   options, an argument that is no option refused wherever it stands;
//   --json, --help/-h, --version, or --at/--lat/--lon/--language with a value
//   that is a moment with its zone (Z or an offset) in the years 1901 to 2099
//   UTC, a plain decimal number a double holds within +-90/+-180, or en/ru;
//   --lat and --lon together or not at all; help and the version win from
//   where they stand, and "/?" anywhere asks for help;
// - a refusal is one printable line naming the program;
// - the caller's argument vector is left as it was;
// - an accepted vector gives the values its arguments say, finite and in
//   range, and the options written back as arguments, in a spelling the input
//   picks, read to the same options.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sky_options.h"

namespace {

constexpr size_t MAX_ARGUMENTS = 32;

struct Expected {
  SkyOptionsOutcome outcome = SkyOptionsOutcome::Run;
  SkyOptions options;
};

// -?(D+(.D*)?|.D+)([eE][+-]?D+)? : decimal notation and nothing else.
bool IsPlainDecimal(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// A number too small for a double (one that reads as zero although a digit of
// its mantissa is not) is refused like one too large.
bool ReferenceDegrees(const char* text, double limit, double* value) {
  if (!IsPlainDecimal(text)) return false;
  const double parsed = std::strtod(text, nullptr);
  const std::string_view mantissa(text, std::strcspn(text, "eE"));
  if (parsed == 0 && mantissa.find_first_of("123456789") != std::string_view::npos) return false;
  if (!std::isfinite(parsed) || std::fabs(parsed) > limit) return false;
  *value = parsed;
  return true;
}

// Days from 1970-01-01 to a date of the Gregorian calendar, by counting
// whole 400-year eras from 0000-03-01.
long DaysFromCivil(long year, long month, long day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// "DDDD-DD-DDTDD:DD", ":DD" or not, then "Z" or [+-]DD, [+-]DDDD, [+-]DD:DD;
// the moment within 1901-01-01T00:00:00Z to 2099-12-31T23:59:59Z.
bool ReferenceMoment(std::string_view text, time_t* moment) {
  const auto shape = [&](size_t from, std::string_view pattern) {
    if (text.size() < from + pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char c = text[from + i];
      if (pattern[i] == 'D' ? !(c >= '0' && c <= '9') : c != pattern[i]) return false;
    }
    return true;
  };
  const auto number = [&](size_t from, size_t digits) {
    long value = 0;
    for (size_t i = from; i < from + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  if (!shape(0, "DDDD-DD-DDTDD:DD")) return false;
  size_t zone = 16;
  long second = 0;
  if (shape(16, ":DD")) {
    second = number(17, 2);
    zone = 19;
  }
  const std::string_view z = text.substr(zone);
  long offsetMinutes = 0;
  if (z != "Z") {
    if (z.empty() || (z[0] != '+' && z[0] != '-')) return false;
    long hours, minutes = 0;
    if (z.size() == 3 && shape(zone + 1, "DD")) hours = number(zone + 1, 2);
    else if (z.size() == 5 && shape(zone + 1, "DDDD")) hours = number(zone + 1, 2), minutes = number(zone + 3, 2);
    else if (z.size() == 6 && shape(zone + 1, "DD:DD")) hours = number(zone + 1, 2), minutes = number(zone + 4, 2);
    else return false;
    if (hours > 23 || minutes > 59) return false;
    offsetMinutes = (z[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  const long year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const long hour = number(11, 2), minute = number(14, 2);
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > DAYS[month - 1] || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  if (month == 2 && day == 29 && DaysFromCivil(year, 3, 1) - DaysFromCivil(year, 2, 1) != 29) return false;
  const long long seconds = DaysFromCivil(year, month, day) * 86400LL + hour * 3600 + minute * 60 + second -
                            offsetMinutes * 60LL;
  if (seconds < DaysFromCivil(1901, 1, 1) * 86400LL || seconds >= DaysFromCivil(2100, 1, 1) * 86400LL) return false;
  *moment = static_cast<time_t>(seconds);
  return true;
}

enum Option { AT, LAT, LON, LANGUAGE, JSON, HELP, VERSION, NONE };
const char* const NAMES[] = {"at", "lat", "lon", "language", "json", "help", "version"};

// The option a name given after "--" stands for: its own, else the one option
// whose name it begins; NONE when it begins none or more than one.
Option Named(std::string_view name) {
  Option found = NONE;
  int begun = 0;
  for (int o = AT; o < NONE; ++o) {
    if (name == NAMES[o]) return static_cast<Option>(o);
    if (std::string_view(NAMES[o]).substr(0, name.size()) == name) {
      found = static_cast<Option>(o);
      ++begun;
    }
  }
  return begun == 1 ? found : NONE;
}

Expected Reference(const std::vector<const char*>& argv) {
  Expected e;
  SkyOptions& o = e.options;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (std::string_view(argv[i]) == "/?") return {SkyOptionsOutcome::Help, o};
  }
  bool stray = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (a == "--") {
      stray = stray || i + 1 < argv.size();
      break;
    }
    if (a.size() < 2 || a[0] != '-') {
      stray = true;
      continue;
    }
    if (a[1] != '-') return {a[1] == 'h' ? SkyOptionsOutcome::Help : SkyOptionsOutcome::Malformed, o};
    const size_t equals = a.find('=');
    const Option option = Named(a.substr(2, equals == std::string_view::npos ? a.npos : equals - 2));
    const bool takesValue = option <= LANGUAGE;
    if (option == NONE || (!takesValue && equals != std::string_view::npos)) return {SkyOptionsOutcome::Malformed, o};
    if (option == HELP) return {SkyOptionsOutcome::Help, o};
    if (option == VERSION) return {SkyOptionsOutcome::Version, o};
    if (option == JSON) {
      o.json = true;
      continue;
    }
    if (equals == std::string_view::npos && i + 1 == argv.size()) return {SkyOptionsOutcome::Malformed, o};
    const char* v = equals == std::string_view::npos ? argv[++i] : argv[i] + equals + 1;
    bool good;
    if (option == AT) good = o.haveMoment = ReferenceMoment(v, &o.moment);
    else if (option == LAT) good = o.haveLatitude = ReferenceDegrees(v, 90, &o.latitude);
    else if (option == LON) good = o.haveLongitude = ReferenceDegrees(v, 180, &o.longitude);
    else {
      good = o.haveLanguage = std::strcmp(v, "en") == 0 || std::strcmp(v, "ru") == 0;
      o.language = v[0] == 'r' ? STORED_LANGUAGE_RUSSIAN : STORED_LANGUAGE_ENGLISH;
    }
    if (!good) return {SkyOptionsOutcome::Malformed, o};
  }
  if (stray || o.haveLatitude != o.haveLongitude) e.outcome = SkyOptionsOutcome::Malformed;
  return e;
}

bool SameOptions(const SkyOptions& a, const SkyOptions& b) {
  return a.haveMoment == b.haveMoment && (!a.haveMoment || a.moment == b.moment) &&
         a.haveLatitude == b.haveLatitude && a.haveLongitude == b.haveLongitude &&
         (!a.haveLatitude || a.latitude == b.latitude) && (!a.haveLongitude || a.longitude == b.longitude) &&
         a.haveLanguage == b.haveLanguage && a.language == b.language && a.json == b.json;
}

// The moment as local time at an offset from UTC, and that offset: "Z" when
// it is none, else +HH:MM or +HHMM.
std::string MomentText(time_t moment, int offsetMinutes, bool colon) {
  const time_t local = moment + offsetMinutes * 60;
  std::tm f{};
  if (gmtime_r(&local, &f) == nullptr) abort();
  char text[64];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1,
                             f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
  const int size = std::abs(offsetMinutes);
  if (offsetMinutes == 0) std::snprintf(text + length, sizeof text - length, "Z");
  else std::snprintf(text + length, sizeof text - length, colon ? "%c%02d:%02d" : "%c%02d%02d",
                     offsetMinutes < 0 ? '-' : '+', size / 60, size % 60);
  return text;
}

std::string DegreesText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The options as the arguments a user would type for them, in the spelling
// the bits of `style` pick: values after "=" or as the next argument, names
// whole or shortened, the moment in UTC or at an offset (westward late in
// time, so that the local year keeps four digits).
std::vector<std::string> Written(const SkyOptions& o, unsigned style) {
  const bool equals = style & 1, shortened = style & 2, offset = style & 4, colon = style & 8;
  std::vector<std::string> args = {"velmora-sky"};
  const auto add = [&](const char* whole, const char* shortName, const std::string& value) {
    const std::string name = std::string("--") + (shortened ? shortName : whole);
    if (equals) args.push_back(name + "=" + value);
    else args.insert(args.end(), {name, value});
  };
  if (o.haveMoment) add("at", "a", MomentText(o.moment, offset ? (o.moment > 0 ? -345 : 330) : 0, colon));
  if (o.haveLatitude) {
    add("lat", "lat", DegreesText(o.latitude));
    add("lon", "lo", DegreesText(o.longitude));
  }
  if (o.haveLanguage) add("language", "lan", o.language == STORED_LANGUAGE_RUSSIAN ? "ru" : "en");
  if (o.json) args.push_back(shortened ? "--j" : "--json");
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each argument a heap block of its own, so that reading past one is caught.
  std::vector<std::vector<char>> storage;
  std::vector<char> current;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) {
      current.push_back(static_cast<char>(data[i]));
      continue;
    }
    current.push_back('\0');
    storage.push_back(std::move(current));
    current.clear();
    if (storage.size() == MAX_ARGUMENTS) break;
  }
  std::vector<const char*> argv = {"velmora-sky"};
  for (const std::vector<char>& argument : storage) argv.push_back(argument.data());

  const std::vector<const char*> given = argv;
  SkyOptions options;
  std::string error;
  const SkyOptionsOutcome outcome = ParseSkyOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
  if (argv != given) abort();
  const Expected expected = Reference(argv);
  if (outcome != expected.outcome) abort();

  if (outcome == SkyOptionsOutcome::Malformed) {
    if (error.rfind("velmora-sky: ", 0) != 0) abort();
    for (const char c : error) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
    }
    return 0;
  }
  if (outcome != SkyOptionsOutcome::Run) return 0;

  if (!SameOptions(options, expected.options)) abort();
  if (options.haveLatitude &&
      !(std::isfinite(options.latitude) && std::fabs(options.latitude) <= 90 && std::isfinite(options.longitude) &&
        std::fabs(options.longitude) <= 180)) {
    abort();
  }
  const std::vector<std::string> written = Written(options, static_cast<unsigned>(size));
  std::vector<const char*> rewritten;
  for (const std::string& argument : written) rewritten.push_back(argument.c_str());
  SkyOptions reread;
  const int count = static_cast<int>(rewritten.size());
  const SkyOptionsOutcome again = ParseSkyOptions(count, rewritten.data(), &reread, &error);
  if (again != SkyOptionsOutcome::Run || !SameOptions(reread, options)) {
    abort();
  }
  return 0;
}
