// velmora-sky's command line, read into options without printing or exiting,
// so that the program and the tests share one reader.
#pragma once

#include <ctime>
#include <string>

#include "screensaver/app/ui_language.h"

struct SkyOptions {
  bool haveMoment = false;
  time_t moment = 0;
  bool haveLatitude = false, haveLongitude = false;
  double latitude = 0, longitude = 0;
  bool haveLanguage = false;
  unsigned language = STORED_LANGUAGE_ENGLISH;
  bool json = false;
};

enum class SkyOptionsOutcome { Run, Help, Version, Malformed };

inline constexpr char SKY_USAGE[] =
    "usage: velmora-sky [--at MOMENT] [--lat DEG --lon DEG] [--language en|ru] [--json]\n"
    "       velmora-sky --help | --version\n"
    "Prints the Sun and Moon panel of the Velmora screen saver for a moment and a place.\n"
    "  --at MOMENT      the moment (default: now), with its zone: 2026-12-15T10:00:00Z in UTC,\n"
    "                   or with the offset from UTC, 2026-12-15T13:00:00+03:00 (also +0300, +03,\n"
    "                   -05:00); the seconds may be left out; years 1901 to 2099 in UTC\n"
    "  --lat DEG        the latitude in degrees, north positive, -90 to 90\n"
    "  --lon DEG        the longitude in degrees, east positive, -180 to 180\n"
    "                   (--lat and --lon go together; default: the configured place)\n"
    "  --language en|ru the language of the labels (default: the configured one)\n"
    "  --json           one JSON object instead of the panel's lines\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n"
    "A value follows its option as the next argument or after '=': --lat=51.5 or --lat 51.5.\n"
    "Options may be shortened while they stay unambiguous: --js, --lan.\n";

// Reads argv[1] to argv[argc - 1] the GNU way: "--name value" or
// "--name=value", unambiguous abbreviations of the names, "--" ending the
// options; an argument that is not an option is refused. Help or Version as
// soon as their option is read, before the options after it; Help for "/?"
// anywhere, as Windows users ask. Malformed puts in
// *error one line, without its newline, that says what is wrong and quotes the
// offending argument with its control bytes escaped, so that nothing typed
// reaches the terminal as a control sequence. Not reentrant: it uses the C
// library's option reader, whose state is global.
SkyOptionsOutcome ParseSkyOptions(int argc, const char* const* argv, SkyOptions* options, std::string* error);
