// The scene's start-up and frame cycle: the two callbacks the host drives.
#pragma once

#include "platform/host/host.h"
#include "screensaver/astro/time_scales.h"
#include "screensaver/render/scene_state.h"

// A place and a language that a program sets for its run in place of the
// settings' (velmora-snapshot's --lat, --lon and --language). The settings
// are read as always and left as they are.
struct SceneSettingOverrides {
  bool haveLocation = false;
  ObserverLocation location;
  bool haveLanguage = false;
  unsigned language = 0;  // as the "Language" setting stores it
};

extern SceneSettingOverrides sceneSettingOverrides;

// The one scene of the process; StartScene fills it and it lives until the
// process ends.
extern SceneState sceneState;

// Reads the settings once (sceneSettingOverrides taking the place of theirs),
// picks the language and the C runtime locale,
// settles the observer's location, fixes the scene's extents and projection,
// loads the textures, sets up the light and the stars, and starts the star
// animation timer. Called once by the host with the context current.
void StartScene();

// Draws one picture: the text layer, the stars and the globe, in that order,
// refreshing the sky report on every fourth call, and follows the drawing
// area when its size has changed. In preview every second call draws nothing
// and answers false, so that the host leaves the last picture on screen.
bool DrawSceneFrame();

// The scene's part of a HostProgram: registers StartScene and DrawSceneFrame
// with the host, and the freeing of what the scene made in the GL context for
// when the context goes, and asks for the default window (double-buffered, a depth
// buffer of 16 bits or more).
HostConfig ProvideSceneConfig();

// Length of the program's own animation timer period.
inline constexpr unsigned STAR_TIMER_MILLISECONDS = 32;
