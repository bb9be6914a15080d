#include "tools/sky_options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/system/system.h"

namespace {

// getopt_long's codes for the options; those without a letter of their own
// lie above every byte, so that they never meet a short option's letter.
enum : int {
  OPTION_HELP = 'h',
  OPTION_AT = 256,
  OPTION_LAT,
  OPTION_LON,
  OPTION_LANGUAGE,
  OPTION_JSON,
  OPTION_VERSION,
};

const option LONG_OPTIONS[] = {
    {"at", required_argument, nullptr, OPTION_AT},
    {"lat", required_argument, nullptr, OPTION_LAT},
    {"lon", required_argument, nullptr, OPTION_LON},
    {"language", required_argument, nullptr, OPTION_LANGUAGE},
    {"json", no_argument, nullptr, OPTION_JSON},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

// The first moment and the last one --at takes, 1583-01-01T00:00:00Z and
// 9999-12-31T23:59:59Z. The dates are printed in a calendar that turns Julian
// before October 1582, and the JSON's UTC stamp has four digits for the year.
constexpr time_t FIRST_MOMENT = -12212553600;
constexpr time_t LAST_MOMENT = 253402300799;

// The argument as printable text between quotes: control bytes become \xNN,
// so that an argument holding a newline or an escape sequence stays on the
// error's line, and an empty one still shows.
std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool Fail(std::string* error, const char* what, const char* value) {
  *error = "velmora-sky: ";
  *error += what;
  if (value != nullptr) *error += ": " + Quoted(value);
  return false;
}

// A number in the C locale's notation whatever the process locale, within
// [-limit, limit].
bool ParseDegrees(const char* text, double limit, double* value) {
  const char* end = text + std::strlen(text);
  double parsed = 0;
  const auto [stop, failure] = std::from_chars(text, end, parsed);
  if (failure != std::errc() || stop != end || !std::isfinite(parsed) || std::fabs(parsed) > limit) return false;
  *value = parsed;
  return true;
}

bool ParseMoment(const char* text, time_t* moment, std::string* error) {
  time_t parsed = 0;
  if (!ParseZonedTimestamp(text, &parsed)) {
    // What the UTC reader takes and the zoned one does not lacks only its zone;
    // taking it as UTC would be a guess that is hours off for most users.
    if (ParseUtcTimestamp(text, &parsed)) {
      return Fail(error, "--at wants the zone after the time, Z for UTC or an offset like +03:00", text);
    }
    return Fail(error, "--at wants a moment like 2026-12-15T10:00:00Z or 2026-12-15T13:00:00+03:00, not", text);
  }
  if (parsed < FIRST_MOMENT || parsed > LAST_MOMENT) {
    return Fail(error, "--at wants a moment in the years 1583 to 9999 (UTC), not", text);
  }
  *moment = parsed;
  return true;
}

// Reads the value of an option that takes one.
bool ParseValue(int code, const char* value, SkyOptions* options, std::string* error) {
  switch (code) {
    case OPTION_AT:
      return options->haveMoment = ParseMoment(value, &options->moment, error);
    case OPTION_LAT:
      if (!ParseDegrees(value, 90, &options->latitude)) {
        return Fail(error, "--lat wants degrees from -90 to 90, not", value);
      }
      return options->haveLatitude = true;
    case OPTION_LON:
      if (!ParseDegrees(value, 180, &options->longitude)) {
        return Fail(error, "--lon wants degrees from -180 to 180, not", value);
      }
      return options->haveLongitude = true;
    default: {
      const std::string_view language = value;
      if (language == "en") options->language = STORED_LANGUAGE_ENGLISH;
      else if (language == "ru") options->language = STORED_LANGUAGE_RUSSIAN;
      else return Fail(error, "--language wants en or ru, not", value);
      return options->haveLanguage = true;
    }
  }
}

// What getopt_long refused, '?' or ':', as our message. `argument` is the
// argument it read last: for a long option the offending one.
bool Refuse(int code, const char* argument, std::string* error) {
  if (code == ':') return Fail(error, "missing value after", argument);
  if (optopt == OPTION_HELP || optopt >= OPTION_AT) return Fail(error, "option takes no value", argument);
  if (optopt != 0) {
    // A short option's letter, which may sit inside a group like -xyz.
    const char letter[] = {'-', static_cast<char>(optopt), '\0'};
    return Fail(error, "unknown option", letter);
  }
  // A name that begins some option's name and was still refused begins more
  // than one.
  const std::string_view typed = argument + 2;
  const std::string_view name = typed.substr(0, typed.find('='));
  for (const option* o = LONG_OPTIONS; o->name != nullptr && !name.empty(); ++o) {
    if (std::string_view(o->name).starts_with(name)) return Fail(error, "ambiguous option", argument);
  }
  return Fail(error, "unknown option", argument);
}

}  // namespace

SkyOptionsOutcome ParseSkyOptions(int argc, const char* const* argv, SkyOptions* options, std::string* error) {
  // getopt_long reorders the pointers it is given, never the strings: it gets
  // a copy of them, so that the caller's vector stays as it was.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
  arguments.push_back(nullptr);
  optind = 0;  // glibc's full restart, forgetting whatever an earlier reading left
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, arguments.data(), ":h", LONG_OPTIONS, nullptr);
    if (code == -1) break;
    if (code == OPTION_HELP) return SkyOptionsOutcome::Help;
    if (code == OPTION_VERSION) return SkyOptionsOutcome::Version;
    if (code == OPTION_JSON) {
      options->json = true;
      continue;
    }
    const bool good = code == '?' || code == ':' ? Refuse(code, arguments[optind - 1], error)
                                                 : ParseValue(code, optarg, options, error);
    if (!good) return SkyOptionsOutcome::Malformed;
  }
  // After the options getopt_long leaves the other arguments, first to last.
  if (optind < argc) {
    Fail(error, "unexpected argument", arguments[optind]);
    return SkyOptionsOutcome::Malformed;
  }
  if (options->haveLatitude != options->haveLongitude) {
    Fail(error, "--lat and --lon go together", nullptr);
    return SkyOptionsOutcome::Malformed;
  }
  return SkyOptionsOutcome::Run;
}
