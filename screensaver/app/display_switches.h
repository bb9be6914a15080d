// The display switches given on the screen saver's command line: each turns
// one part of the picture off (or the city lights on) for that run, whatever
// the settings say, so that a screen-saver daemon's options can choose
// without touching them.
#pragma once

#include "screensaver/render/scene_state.h"

struct DisplaySwitchOverrides {
  bool noStars = false;       // --no-stars
  bool noPanel = false;       // --no-panel
  bool noClouds = false;      // --no-clouds
  bool noDayNight = false;    // --no-day-night
  bool cityLights = false;    // --city-lights
  bool noCityLights = false;  // --no-city-lights, which wins over --city-lights
};

extern DisplaySwitchOverrides displaySwitchOverrides;

// Takes the switches (also spelt with one dash, "-no-stars", as daemons'
// option lists often write them) out of argv into displaySwitchOverrides,
// leaving the other arguments in their order for the host, and argv[*argc]
// null.
void TakeDisplaySwitches(int* argc, char** argv);

// Switches off in the scene what the command line switched off.
void ApplyDisplaySwitchOverrides(SceneState& scene);
