// The lit Earth, its drifting clouds and the atmosphere rim.
#pragma once

#include <GL/glu.h>

#include <ctime>

#include "screensaver/render/scene_state.h"

// Light 0 and the globe's material, once at start-up with a current context.
void SetUpGlobeLighting();

// Compiles the spheres the globe pass draws (the Earth, the clouds when
// shown, the rim but in preview) with the quadric, for the scene's extents
// and its Earth texture; again after the extents change. Needs the textures
// loaded.
void CompileGlobeLists(SceneState& scene, GLUquadric* quadric);

// Deletes the globe's lists and forgets their names.
void FreeGlobeLists(GlobeLists& lists);

// Draws the globe pass: the Earth turned so that the observer faces the
// viewer with north up, lit from the Sun's position (x, y, z) as given by
// ComputeSunLightPosition, with the city lights added on its night side when
// they are shown and loaded; the clouds; the rim (not in preview). Multisampling
// is on for this pass only. `now` seeds the cloud drift on its first frame.
void DrawGlobe(SceneState& scene, double sunX, double sunY, double sunZ, time_t now);

// The Earth's outline on the picture, its clouds included (the rim's glow
// beyond it is faint enough to read text over), in pixels from the lower left
// corner of the drawing area.
struct GlobeOutline {
  double centreX, centreY, radius;
};
GlobeOutline GlobeOutlineOf(const SceneState& scene);

// One drift step of the cloud layer; the first step (all values still zero)
// starts the angles from the local calendar time and draws the speeds.
void AdvanceCloudDrift(CloudDrift& drift, SceneRandom& random, time_t now);
