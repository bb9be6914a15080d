#include "tools/sky_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system/system.h"

namespace {

// The argument as printable text: control bytes become \xNN, so that an
// argument holding a newline or an escape sequence stays on the error's line.
std::string Quoted(std::string_view value) {
  std::string out;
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
  return out;
}

SkyOptionsOutcome Fail(std::string* error, const char* what, const char* value) {
  *error = "velmora-sky: ";
  *error += what;
  if (value != nullptr) *error += ": " + Quoted(value);
  return SkyOptionsOutcome::Malformed;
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

}  // namespace

SkyOptionsOutcome ParseSkyOptions(int argc, const char* const* argv, SkyOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--json") {
      options->json = true;
      continue;
    }
    if (option == "--help" || option == "-h") return SkyOptionsOutcome::Help;
    if (option != "--at" && option != "--lat" && option != "--lon" && option != "--language") {
      return Fail(error, "unknown option", argv[i]);
    }
    if (i + 1 >= argc) return Fail(error, "missing value after", argv[i]);
    const char* value = argv[++i];
    if (option == "--at") {
      if (!ParseUtcTimestamp(value, &options->moment)) {
        return Fail(error, "--at wants a UTC moment like 2026-12-15T10:00:00Z, not", value);
      }
      options->haveMoment = true;
    } else if (option == "--lat") {
      if (!ParseDegrees(value, 90, &options->latitude)) {
        return Fail(error, "--lat wants degrees from -90 to 90, not", value);
      }
      options->haveLatitude = true;
    } else if (option == "--lon") {
      if (!ParseDegrees(value, 180, &options->longitude)) {
        return Fail(error, "--lon wants degrees from -180 to 180, not", value);
      }
      options->haveLongitude = true;
    } else {
      const std::string_view language = value;
      if (language == "en") options->language = STORED_LANGUAGE_ENGLISH;
      else if (language == "ru") options->language = STORED_LANGUAGE_RUSSIAN;
      else return Fail(error, "--language wants en or ru, not", value);
      options->haveLanguage = true;
    }
  }
  if (options->haveLatitude != options->haveLongitude) return Fail(error, "--lat and --lon go together", nullptr);
  return SkyOptionsOutcome::Run;
}
