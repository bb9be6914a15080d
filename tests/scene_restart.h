// Rendering tests start a fresh scene several times in one process; the
// screen saver itself starts one and keeps it to the end.
#pragma once

#include "platform/text/text_raster.h"
#include "screensaver/app/scene.h"

// Drops the previous scene, with the fonts it made.
inline void RestartScene() {
  for (TextFont* font : {sceneState.fonts.bigFont, sceneState.fonts.midFont, sceneState.fonts.smallFont}) {
    if (font) CloseTextFont(font);
  }
  sceneState = SceneState();
}
