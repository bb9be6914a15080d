// The programs' one-line messages about a malformed command line, shared by
// velmora-sky, velmora-wallpaper, velmora-idle and the --at reader of
// velmora-snapshot, and the reader of the whole numbers their options take.
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

// Puts in *error "PROGRAM: WHAT" and, when `value` is not null, ": 'VALUE'"
// with its control bytes and backslashes escaped as \xNN, so that nothing
// typed reaches the terminal as a control sequence and the message stays on
// one line. Returns false, for `return OptionError(...)` in a reader.
bool OptionError(const char* program, const char* what, const char* value, std::string* error);

// What getopt_long refused, its answer `code` '?' or ':', as OptionError
// tells it: a missing value, a value given to an option that takes none, an
// ambiguous abbreviation or an unknown option. `argument` is the argument it
// read last (the offending one for a long option); `longOptions` is the table
// it was given, whose codes name the options.
bool RefusedOption(const char* program, int code, const char* argument, const option* longOptions,
                   std::string* error);

// The whole text as a decimal integer within [low, high].
bool ParseIntegerOption(std::string_view text, int low, int high, int* value);
