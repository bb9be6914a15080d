#include "tools/sky_options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "tools/moment_option.h"
#include "tools/option_errors.h"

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

bool Fail(std::string* error, const char* what, const char* value) {
  return OptionError("velmora-sky", what, value, error);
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

// Reads the value of an option that takes one.
bool ParseValue(int code, const char* value, SkyOptions* options, std::string* error) {
  switch (code) {
    case OPTION_AT:
      return options->haveMoment = ParseMomentOption("velmora-sky", value, &options->moment, error);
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

}  // namespace

SkyOptionsOutcome ParseSkyOptions(int argc, const char* const* argv, SkyOptions* options, std::string* error) {
  // "/?", as a Windows console user asks any program for its options.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "/?") return SkyOptionsOutcome::Help;
  }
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
    const bool good = code == '?' || code == ':' ? RefusedOption("velmora-sky", code, arguments[optind - 1], LONG_OPTIONS, error)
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
