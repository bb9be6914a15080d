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

enum class SkyOptionsOutcome { Run, Help, Malformed };

inline constexpr char SKY_USAGE[] =
    "usage: velmora-sky [--at YYYY-MM-DDTHH:MM:SSZ] [--lat DEG --lon DEG] [--language en|ru] [--json]\n"
    "Prints the Sun and Moon panel of the Velmora screen saver for a moment and a place.\n"
    "  --at        the moment in UTC (default: now)\n"
    "  --lat/--lon the place in degrees, north and east positive (default: the configured place)\n"
    "  --language  the language of the labels (default: the configured one)\n"
    "  --json      one JSON object instead of the panel's lines\n";

// Reads argv[1] to argv[argc - 1]. Help as soon as --help or -h stands where
// an option may. Malformed puts in *error one line, without its newline, that
// says what is wrong and quotes the offending argument with its control bytes
// escaped, so that nothing typed reaches the terminal as a control sequence.
SkyOptionsOutcome ParseSkyOptions(int argc, const char* const* argv, SkyOptions* options, std::string* error);
