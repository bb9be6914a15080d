/*
 * Sets the fixed-function matrices that map scene units to the viewport, and switches
 * multisampling on or off.
 */
#include "screensaver/render/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace {
constexpr double EYE_Z = 5.0;
constexpr double DEPTH_REACH_PER_EXTENT = 10.0;
}  // namespace

void SetUpView(const SceneState& scene) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, scene.sceneWidth, 0, scene.sceneHeight, -DEPTH_REACH_PER_EXTENT * scene.sceneMax,
          DEPTH_REACH_PER_EXTENT * scene.sceneMax);
  // Goes into the projection matrix and shifts depth by 5: z from 5 - 10 * sceneMax to 5 + 10 *
  // sceneMax stays visible.
  gluLookAt(0, 0, EYE_Z, 0, 0, 0, 0, 1, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
}

void SetMultisampling(bool enabled) {
  if (enabled) glEnable(GL_MULTISAMPLE);
  else glDisable(GL_MULTISAMPLE);
}
