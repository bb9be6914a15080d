/*
 * Strips the known display switches from the command line and applies them to the scene later.
 * TakeDisplaySwitches records matches in the global displaySwitchOverrides;
 * ApplyDisplaySwitchOverrides has to run after the stored settings are read, or they would
 * overwrite its choices.
 */
#include "screensaver/app/display_switches.h"

#include <cstring>

DisplaySwitchOverrides displaySwitchOverrides;

namespace {

struct DisplaySwitch {
  const char* name;  // without its leading dashes
  bool DisplaySwitchOverrides::*flag;
};

constexpr DisplaySwitch DISPLAY_SWITCHES[] = {
    {"no-stars", &DisplaySwitchOverrides::noStars},
    {"no-panel", &DisplaySwitchOverrides::noPanel},
    {"no-clouds", &DisplaySwitchOverrides::noClouds},
    {"no-day-night", &DisplaySwitchOverrides::noDayNight},
    {"city-lights", &DisplaySwitchOverrides::cityLights},
    {"no-city-lights", &DisplaySwitchOverrides::noCityLights},
};

bool TakeSwitch(const char* argument) {
  if (argument[0] != '-') return false;
  // Skips one dash or two; a lone "-" leaves an empty name, which matches no entry.
  const char* name = argument + (argument[1] == '-' ? 2 : 1);
  for (const DisplaySwitch& entry : DISPLAY_SWITCHES) {
    if (std::strcmp(name, entry.name) == 0) {
      displaySwitchOverrides.*entry.flag = true;
      return true;
    }
  }
  return false;
}

}  // namespace

// Compacts argv in place: `kept` never passes `i`, so no unread argument is overwritten. argv[0]
// stays.
void TakeDisplaySwitches(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (!TakeSwitch(argv[i])) argv[kept++] = argv[i];
  }
  argv[kept] = nullptr;
  *argc = kept;
}

void ApplyDisplaySwitchOverrides(SceneState& scene) {
  if (displaySwitchOverrides.noStars) scene.showStars = false;
  if (displaySwitchOverrides.noPanel) scene.showPanel = false;
  if (displaySwitchOverrides.noClouds) scene.showClouds = false;
  if (displaySwitchOverrides.noDayNight) scene.showDayNight = false;
  if (displaySwitchOverrides.cityLights) scene.showCityLights = true;
  // Tested last, so that it wins when both city-light switches are given.
  if (displaySwitchOverrides.noCityLights) scene.showCityLights = false;
}
