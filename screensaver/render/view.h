// The scene's projection and the per-frame multisampling switch.
#pragma once

#include "screensaver/render/scene_state.h"

// Orthographic projection of the scene rectangle (0..sceneWidth, 0..sceneHeight)
// onto the whole viewport, seen from z = 5 toward the origin; modelview left
// at the identity; depth test on.
void SetUpView(const SceneState& scene);

// Multisampling applies to the globe pass only: the text and the thin star
// lines are drawn without it. No effect on a drawable without sample buffers.
void SetMultisampling(bool enabled);
