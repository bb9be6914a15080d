// velmora-snapshot: the screen saver's scene rendered without a display, the
// last frame written as a PNG (the README's picture, wallpapers, tests).
//
//   velmora-snapshot --out FILE.png [--size WxH] [--at MOMENT] [--frames N]
//                    [--preview] [--samples 0|2|4] [--scale S]
//                    [--lat DEG --lon DEG] [--language en|ru]
//   velmora-snapshot --help | --version
//
// The scene reads the settings as the screen saver does ($XDG_CONFIG_HOME),
// the place and the language given taking the place of theirs, and opens
// relative texture paths from the current folder. Exit status: 0 written,
// 1 rendering or writing failed (no file is left), 2 malformed options.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/egl/host_egl.h"
#include "platform/host/host.h"
#include "platform/system/system.h"
#include "screensaver/app/scene.h"
#include "screensaver/app/ui_language.h"
#include "tools/moment_option.h"
#include "tools/option_errors.h"
#include "tools/png_write.h"

namespace {

constexpr char PROGRAM[] = "velmora-snapshot";
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MIN_SIDE = 16, MAX_SIDE = 8192;
constexpr int MAX_FRAMES = 100000;

constexpr char USAGE[] =
    "usage: velmora-snapshot --out FILE.png [--size WxH] [--at MOMENT] [--frames N] [--preview]\n"
    "                        [--samples 0|2|4] [--scale S] [--lat DEG --lon DEG] [--language en|ru]\n"
    "       velmora-snapshot --help | --version\n"
    "Renders the Velmora screen saver's scene without a display and writes the last frame as an RGB PNG.\n"
    "  --out      the PNG to write; replaced whole, or left as it was when anything fails\n"
    "  --size     the picture, 16 to 8192 pixels a side (default 1280x720)\n"
    "  --at       the moment the clock is fixed at (default: now), with its zone: 2026-12-15T10:00:00Z in UTC,\n"
    "             or with the offset from UTC, 2026-12-15T13:00:00+03:00 (also +0300, +03, -05:00);\n"
    "             the seconds may be left out; years 1901 to 2099 in UTC\n"
    "  --frames   frames drawn, one per 32 ms of the saver's time; the last one is written (default 1)\n"
    "  --preview  the settings dialog's preview: fewer stars, no panel, only even frames drawn\n"
    "  --samples  multisampling of the globe's edges as the saver has it (default 4, in preview 0)\n"
    "  --scale    the desktop's scale the picture is for, 1 to 4: the text and the stars' rays grow with it\n"
    "             (2 for a desktop at 200 %; default 1)\n"
    "  --lat, --lon  the place in degrees, north and east positive, -90 to 90 and -180 to 180; they go\n"
    "             together (default: the configured place)\n"
    "  --language the panel's language, en or ru (default: the configured one)\n"
    "  -h, --help this text\n"
    "  --version  the program's version\n"
    "Prints nothing on success. Exit status: 0 written, 1 rendering or writing failed, 2 malformed options.\n";

struct Options {
  std::string outPath;
  int width = 1280, height = 720;
  bool haveMoment = false;
  time_t moment = 0;
  int frames = 1;
  bool preview = false;
  int samples = -1;  // not given: as the saver, 4 outside preview and none in it
  double scale = 1;
  bool haveLatitude = false, haveLongitude = false;
};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, what.c_str());
  return false;
}

// The whole text as a decimal number within [low, high], read the same in
// every locale.
bool ParseNumber(std::string_view text, double low, double high, double* value) {
  double parsed = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || stop != text.data() + text.size() || !(parsed >= low && parsed <= high)) return false;
  *value = parsed;
  return true;
}

bool ParseSize(std::string_view text, int* width, int* height) {
  const size_t x = text.find('x');
  return x != std::string_view::npos && ParseIntegerOption(text.substr(0, x), MIN_SIDE, MAX_SIDE, width) &&
         ParseIntegerOption(text.substr(x + 1), MIN_SIDE, MAX_SIDE, height);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    }
    if (option == "--version") {
      std::printf("%s %s\n", PROGRAM, VELMORA_VERSION);
      std::exit(0);
    }
    if (option == "--preview") {
      options.preview = true;
      continue;
    }
    if (option != "--out" && option != "--size" && option != "--at" && option != "--frames" && option != "--samples" &&
        option != "--scale" && option != "--lat" && option != "--lon" && option != "--language") {
      return Fail("unknown option: " + std::string(option));
    }
    if (i + 1 >= argc) return Fail("missing value after " + std::string(option));
    const std::string_view value = argv[++i];
    const std::string text(value);
    if (option == "--out") {
      if (value.empty()) return Fail("--out wants a file name");
      options.outPath = text;
    } else if (option == "--size") {
      if (!ParseSize(value, &options.width, &options.height)) {
        return Fail("--size wants WIDTHxHEIGHT, each 16 to 8192, not: " + text);
      }
    } else if (option == "--at") {
      std::string error;
      if (!ParseMomentOption(PROGRAM, argv[i], &options.moment, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
      }
      options.haveMoment = true;
    } else if (option == "--frames") {
      if (!ParseIntegerOption(value, 1, MAX_FRAMES, &options.frames)) {
        return Fail("--frames wants a count from 1 to " + std::to_string(MAX_FRAMES) + ", not: " + text);
      }
    } else if (option == "--scale") {
      if (!ParseNumber(value, 1, MAX_DRAWING_AREA_SCALE, &options.scale)) {
        return Fail("--scale wants a number from 1 to 4, not: " + text);
      }
    } else if (option == "--lat") {
      if (!ParseNumber(value, -90, 90, &sceneSettingOverrides.location.latitude)) {
        return Fail("--lat wants degrees from -90 to 90, not: " + text);
      }
      options.haveLatitude = true;
    } else if (option == "--lon") {
      if (!ParseNumber(value, -180, 180, &sceneSettingOverrides.location.longitude)) {
        return Fail("--lon wants degrees from -180 to 180, not: " + text);
      }
      options.haveLongitude = true;
    } else if (option == "--language") {
      if (value == "en") sceneSettingOverrides.language = STORED_LANGUAGE_ENGLISH;
      else if (value == "ru") sceneSettingOverrides.language = STORED_LANGUAGE_RUSSIAN;
      else return Fail("--language wants en or ru, not: " + text);
      sceneSettingOverrides.haveLanguage = true;
    } else if (value != "0" && value != "2" && value != "4") {
      return Fail("--samples wants 0, 2 or 4, not: " + text);
    } else {
      options.samples = value[0] - '0';
    }
  }
  if (options.outPath.empty()) return Fail("--out FILE.png is required");
  if (options.haveLatitude != options.haveLongitude) return Fail("--lat and --lon go together");
  sceneSettingOverrides.haveLocation = options.haveLatitude;
  return true;
}

bool Snapshot(const Options& options) {
  OffscreenOptions host;
  host.width = options.width;
  host.height = options.height;
  host.preview = options.preview;
  host.samples = options.samples >= 0 ? options.samples : options.preview ? 0 : 4;
  host.scale = options.scale;
  std::string error;
  std::vector<unsigned char> rgba;
  SetHostProgram({ProvideSceneConfig, nullptr});
  const bool rendered = OpenOffscreenHost(host, &error) && RunOffscreenFrames(options.frames, &error);
  if (rendered && !ReadOffscreenImage(&rgba)) error = "reading the picture back from the GL failed";
  CloseOffscreenHost();
  if (error.empty()) ReplaceWithPng(options.outPath, rgba, options.width, options.height, &error);
  return error.empty() || Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return EXIT_USAGE;
  // Before anything runs, so that the whole scene sees the one moment.
  if (options.haveMoment) FixClock(options.moment);
  return Snapshot(options) ? 0 : EXIT_FAILED;
}
