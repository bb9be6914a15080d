// The star field: 100 twinkling stars of thin rays around a small core, and a
// flare that swells to a soft glow, fades and reappears elsewhere.
#pragma once

#include <GL/glu.h>

#include "screensaver/render/scene_state.h"

// Single-precision pi and pi/2, as the animation has always used them.
inline constexpr double PI_SINGLE = 3.1415927410125732;
inline constexpr double HALF_PI_SINGLE = 1.5707963705062866;

// Animation clock advance per timer tick, and the flare's cycle: it shows
// while fmod(flareTime, FLARE_PERIOD) lies in [0, FLARE_SHOWING].
inline constexpr double FLARE_TIME_STEP = 0.015;
inline constexpr double FLARE_PERIOD = 32.0 / 4.0;
inline constexpr double FLARE_SHOWING = 2.0;

// Random places, sizes, phases and angles of the stars; the flare starts at
// (20, 30). Needs the scene's extents.
void BuildStarField(StarField& field, SceneRandom& random, double sceneWidth, double sceneHeight);

// One tick of the program's 32 ms timer: twinkle, and the flare's swelling,
// fading and re-placing once a showing has ended.
void AdvanceStarAnimation(StarField& field, SceneRandom& random, double sceneWidth, double sceneHeight);

// Moves the stars and the flare with the scene's height when the drawing area
// changes shape, so that they stay spread over the whole picture.
void StretchStarField(StarField& field, double oldSceneHeight, double newSceneHeight);

// Draws the scene's stars (the first PREVIEW_STAR_COUNT in preview) and the
// flare with the glow texture, blended and depth-tested; the star cores are
// lit by light 0, which the pass switches on. The rays are lines as many
// pixels wide as the desktop's scale, so that a star looks the same on a
// scaled desktop. A star or flare that would reach a string the text layer
// showed in this frame, or come within STAR_CLEARANCE_PIXELS of one, is left
// out of the frame (the flare by the size it swells to, so that it never
// vanishes half way). The cores and the flare's spheres are display lists,
// compiled (the flare's with the quadric) when first drawn in a context and
// each core again when its star has moved; the rays of all stars go to the GL
// in a few arrays.
void DrawStarField(SceneState& scene, GLUquadric* quadric);
inline constexpr double STAR_CLEARANCE_PIXELS = 4;

// How far a star's rays reach from its centre, in scene units, and its core.
struct StarGeometry {
  bool firstCrosses = false;  // the upright and 45-degree crosses (not in preview)
  double crossX = 0, crossY = 0;  // upright cross: left and right, up and down
  double diagonal = 0;            // the 45-degree cross
  double turned = 0;              // the crosses turned by +-22 degrees
  double coreRadius = 0;
};
StarGeometry StarGeometryFor(double size, bool previewMode);

// How far from its centre any part of that star reaches, in scene units.
double StarReach(const StarGeometry& geometry);

// Deletes the star field's display lists and forgets their names.
void FreeStarLists(StarField& field);
