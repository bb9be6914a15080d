// The moment option, --at, of velmora-sky and velmora-snapshot: one reader,
// so that both programs take the same forms and the same years.
#pragma once

#include <ctime>
#include <string>

// Reads `text` as the moment of --at for `program`: an ISO 8601 moment that
// says its zone, "Z" or an offset from UTC (ParseZonedTimestamp), within the
// years the sky report gets right, FIRST_REPORTED_YEAR to LAST_REPORTED_YEAR
// of UTC. False, with *moment untouched, for anything else; *error then holds
// one line in OptionError's form that says what is wrong: a missing zone, a
// malformed moment, or a year outside those.
bool ParseMomentOption(const char* program, const char* text, time_t* moment, std::string* error);
