// velmora-sky's option reader on argument vectors made from the bytes, split
// at each zero byte. Beyond what the sanitizers catch:
// - the verdict matches the command line's grammar, checked here on its own:
//   --json, --help/-h, or --at/--lat/--lon/--language with a value that is a
//   UTC moment, a plain decimal number a double holds within +-90/+-180, or
//   en/ru; --lat and --lon together or not at all; help wins from where it
//   stands;
// - a refusal is one printable line naming the program;
// - an accepted vector gives the values its arguments say, finite and in
//   range, and the options written back as arguments read to the same options.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/system.h"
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

Expected Reference(const std::vector<const char*>& argv) {
  Expected e;
  SkyOptions& o = e.options;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (a == "--help" || a == "-h") return {SkyOptionsOutcome::Help, o};
    const bool takesValue = a == "--at" || a == "--lat" || a == "--lon" || a == "--language";
    if (!takesValue || i + 1 == argv.size()) return {SkyOptionsOutcome::Malformed, o};
    const char* v = argv[++i];
    bool good;
    if (a == "--at") good = o.haveMoment = ParseUtcTimestamp(v, &o.moment);
    else if (a == "--lat") good = o.haveLatitude = ReferenceDegrees(v, 90, &o.latitude);
    else if (a == "--lon") good = o.haveLongitude = ReferenceDegrees(v, 180, &o.longitude);
    else {
      good = o.haveLanguage = std::strcmp(v, "en") == 0 || std::strcmp(v, "ru") == 0;
      o.language = v[0] == 'r' ? STORED_LANGUAGE_RUSSIAN : STORED_LANGUAGE_ENGLISH;
    }
    if (!good) return {SkyOptionsOutcome::Malformed, o};
  }
  if (o.haveLatitude != o.haveLongitude) e.outcome = SkyOptionsOutcome::Malformed;
  return e;
}

bool SameOptions(const SkyOptions& a, const SkyOptions& b) {
  return a.haveMoment == b.haveMoment && (!a.haveMoment || a.moment == b.moment) &&
         a.haveLatitude == b.haveLatitude && a.haveLongitude == b.haveLongitude &&
         (!a.haveLatitude || a.latitude == b.latitude) && (!a.haveLongitude || a.longitude == b.longitude) &&
         a.haveLanguage == b.haveLanguage && a.language == b.language && a.json == b.json;
}

std::string MomentText(time_t moment) {
  std::tm f{};
  if (gmtime_r(&moment, &f) == nullptr) abort();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

std::string DegreesText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The options as the arguments a user would type for them.
std::vector<std::string> Written(const SkyOptions& o) {
  std::vector<std::string> args = {"velmora-sky"};
  if (o.haveMoment) args.insert(args.end(), {"--at", MomentText(o.moment)});
  if (o.haveLatitude) args.insert(args.end(), {"--lat", DegreesText(o.latitude), "--lon", DegreesText(o.longitude)});
  if (o.haveLanguage) args.insert(args.end(), {"--language", o.language == STORED_LANGUAGE_RUSSIAN ? "ru" : "en"});
  if (o.json) args.push_back("--json");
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

  SkyOptions options;
  std::string error;
  const SkyOptionsOutcome outcome = ParseSkyOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
  const Expected expected = Reference(argv);
  if (outcome != expected.outcome) abort();

  if (outcome == SkyOptionsOutcome::Malformed) {
    if (error.rfind("velmora-sky: ", 0) != 0) abort();
    for (const char c : error) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
    }
    return 0;
  }
  if (outcome == SkyOptionsOutcome::Help) return 0;

  if (!SameOptions(options, expected.options)) abort();
  if (options.haveLatitude &&
      !(std::isfinite(options.latitude) && std::fabs(options.latitude) <= 90 && std::isfinite(options.longitude) &&
        std::fabs(options.longitude) <= 180)) {
    abort();
  }
  const std::vector<std::string> written = Written(options);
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
