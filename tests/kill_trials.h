// How many times the crash-safety tests kill a writer: a few dozen in the
// suite, as many as VELMORA_KILL_TRIALS asks for in a longer run.
#pragma once

#include <cstdlib>

inline int KillTrials(int suiteDefault) {
  const char* asked = std::getenv("VELMORA_KILL_TRIALS");
  const int trials = asked != nullptr ? std::atoi(asked) : 0;
  return trials > 0 ? trials : suiteDefault;
}
