#include "screensaver/render/globe.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "screensaver/render/bmp_image.h"
#include "screensaver/render/sphere_lists.h"
#include "screensaver/render/view.h"

namespace {

// Radii as shares of sceneMin: the globe fills 85 % of the smaller extent.
constexpr double GLOBE_SHARE = 0.85;
constexpr double GLOBE_RADIUS = 0.45;
constexpr double CLOUD_RADIUS = 0.453;
constexpr double RIM_RADIUS = 0.465;
constexpr double GLOBE_Z = 2.0;

// The positional light at 1e19 units is scaled by 1 / 0.45, so the lit side
// saturates.
constexpr float LIGHT_ATTENUATION = 0.45f;
constexpr float SHININESS = 50.0f;
constexpr float NIGHT_AMBIENT[4] = {0.12f, 0.12f, 0.12f, 1.0f};
constexpr float EVEN_AMBIENT[4] = {0.99f, 0.99f, 0.99f, 1.0f};
constexpr float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float BLACK[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// The city lights come in as the Sun sinks below the horizon and shine in
// full from this depth on (nautical twilight's end), so that the night side
// does not begin at a hard line.
constexpr double TWILIGHT_DEPTH_DEGREES = 12.0;

constexpr double RANDOM_RANGE = 32767.0;
constexpr double DRIFT_SPEED_UNIT = 0.01;  // degrees per frame; speeds are 1 to 2 of these

struct Tessellation {
  int slices, stacks;
};
constexpr Tessellation PREVIEW_GLOBE = {64, 32};
constexpr Tessellation TEXTURED_GLOBE = {256, 64};
constexpr Tessellation PLAIN_GLOBE = {256, 128};
constexpr Tessellation CLOUD_SPHERE = {128, 32};
constexpr Tessellation RIM_SPHERE = {256, 128};

// The scene units the radii above are shares of.
double SphereUnit(const SceneState& scene) { return GLOBE_SHARE * scene.sceneMin; }

bool DriftNotStarted(const CloudDrift& d) {
  return d.driftX == 0 && d.driftY == 0 && d.driftZ == 0 && d.speedX == 0 && d.speedY == 0 && d.speedZ == 0;
}

double DriftSpeed(SceneRandom& random) { return (NextSceneRandom(random) / RANDOM_RANGE + 1.0) * DRIFT_SPEED_UNIT; }

// A sphere around the Earth's centre, a little larger than the Earth, shows
// its far half only in the thin ring around the Earth's outline: for the
// clouds the ring ends 0.12 of their radius behind the centre, for the rim
// 0.25 of its radius. Deeper than this share of the radius every point lies
// well inside the Earth's disc (within 0.97 of its radius, far inside the
// outline of any tessellation), behind the Earth's near half, and fails the
// depth test.
constexpr double HIDDEN_BEHIND_EARTH_DEPTH = 0.35;

// Clip plane 0 leaves out what of such a sphere lies deeper than that: work
// for the rasteriser that changes no pixel. Set in the Earth's unrotated
// frame, whose z points at the viewer.
void KeepInFrontOfEarthsMiddle(double radius) {
  const double keepNearer[4] = {0, 0, 1, HIDDEN_BEHIND_EARTH_DEPTH * radius};
  glClipPlane(GL_CLIP_PLANE0, keepNearer);
  glEnable(GL_CLIP_PLANE0);
}

// The rim sphere's stacks run from t = 0 at its far pole to t = 1 at the pole
// facing the viewer, and the rim texture is clear outside its middle rows.
// Whether stack k samples only clear rows, through linear filtering, which
// reads the two rows around each coordinate (wrapping at the edges).
bool RimStackIsClear(const unsigned char (&alpha)[RIM_HEIGHT], int stack, int stacks) {
  const double first = static_cast<double>(stack) / stacks * RIM_HEIGHT - 0.5;
  const double last = static_cast<double>(stack + 1) / stacks * RIM_HEIGHT - 0.5;
  for (int row = static_cast<int>(std::floor(first)); row <= static_cast<int>(std::floor(last)) + 1; ++row) {
    if (alpha[(row % RIM_HEIGHT + RIM_HEIGHT) % RIM_HEIGHT] != 0) return false;
  }
  return true;
}

// How many of the rim's `stacks` from the pole facing the viewer blend
// nothing into the picture: a cap over most of the disc.
int RimClearStacksFromNearPole(int stacks) {
  unsigned char alpha[RIM_HEIGHT];
  MakeRimAlpha(alpha);
  int clear = 0;
  while (clear < stacks && RimStackIsClear(alpha, stacks - 1 - clear, stacks)) ++clear;
  return clear;
}

// Clip plane 1 leaves out the rim's clear cap facing the viewer. The plane
// cuts through the middle of a clear stack, so whatever part of that stack is
// drawn blends nothing either. Set in the rim's own frame.
void KeepRimBelowClearCap(double radius, const GlobeLists& lists) {
  const int stacks = lists.rimStacks, clearStacks = lists.rimClearStacks;
  if (clearStacks == 0) return;
  const double capZ = -radius * std::cos(M_PI * (stacks - clearStacks + 0.5) / stacks);
  const double keepBelow[4] = {0, 0, -1, capZ};
  glClipPlane(GL_CLIP_PLANE1, keepBelow);
  glEnable(GL_CLIP_PLANE1);
}

// Adds the night map onto the Earth just drawn, in the same frame and from
// the same list, so that its fragments land exactly on the Earth's. Light 1
// shines from the antisolar direction, alone, so a vertex's light is the
// sine of the Sun's depth below its horizon, scaled to reach full at
// TWILIGHT_DEPTH_DEGREES: none on the day side, graded through twilight.
// Clip plane 2, set by the caller in the unrotated frame, keeps the pass to
// the night hemisphere, where alone it can add anything.
void AddCityLights(const SceneState& scene) {
  const float fullFromDepth = static_cast<float>(1.0 / std::sin(TWILIGHT_DEPTH_DEGREES * M_PI / 180.0));
  const float twilightRamp[4] = {fullFromDepth, fullFromDepth, fullFromDepth, 1.0f};
  glLightfv(GL_LIGHT1, GL_DIFFUSE, twilightRamp);
  glLightfv(GL_LIGHT1, GL_SPECULAR, BLACK);
  glDisable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, BLACK);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, scene.textures.nightTexture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_CLIP_PLANE2);
  // Inside the disc every pixel lies whole under one triangle or another, so
  // one colour for all its samples changes nothing there and costs a tenth
  // of the frame less; only a city right on the limb keeps a rough edge.
  SetMultisampling(false);
  glCallList(scene.globeLists.earth);
  SetMultisampling(true);
  glDisable(GL_CLIP_PLANE2);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHT1);
  glEnable(GL_LIGHT0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, NIGHT_AMBIENT);
}

}  // namespace

void SetUpGlobeLighting() {
  glLightfv(GL_LIGHT0, GL_SPECULAR, WHITE);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, WHITE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, LIGHT_ATTENUATION);
  glMaterialf(GL_FRONT, GL_SHININESS, SHININESS);
  glMaterialfv(GL_FRONT, GL_SPECULAR, WHITE);
}

void CompileGlobeLists(SceneState& scene, GLUquadric* quadric) {
  FreeGlobeLists(scene.globeLists);
  GlobeLists& lists = scene.globeLists;
  const double unit = SphereUnit(scene);
  const Tessellation globe =
      scene.previewMode ? PREVIEW_GLOBE : (scene.textures.earthTextureLoaded ? TEXTURED_GLOBE : PLAIN_GLOBE);
  lists.earth = CompileSphere(quadric, GLOBE_RADIUS * unit, globe.slices, globe.stacks);
  if (scene.showClouds) {
    lists.clouds = CompileSphere(quadric, CLOUD_RADIUS * unit, CLOUD_SPHERE.slices, CLOUD_SPHERE.stacks);
  }
  if (!scene.previewMode) {
    // The rim's glow changes smoothly along its stacks and not at all along
    // its slices, so a smaller rim needs fewer of both. The Earth and the
    // clouds keep theirs at every size: their maps' fine detail would be
    // sampled elsewhere by other triangles, and show it.
    const double share = TessellationShare(std::min(scene.windowWidth, scene.windowHeight));
    lists.rimStacks = ScaledTessellation(RIM_SPHERE.stacks, share);
    lists.rim = CompileSphere(quadric, RIM_RADIUS * unit, ScaledTessellation(RIM_SPHERE.slices, share), lists.rimStacks);
    lists.rimClearStacks = RimClearStacksFromNearPole(lists.rimStacks);
  }
}

void FreeGlobeLists(GlobeLists& lists) {
  FreeList(lists.earth);
  FreeList(lists.clouds);
  FreeList(lists.rim);
  lists.rimStacks = lists.rimClearStacks = 0;
}

void AdvanceCloudDrift(CloudDrift& drift, SceneRandom& random, time_t now) {
  if (DriftNotStarted(drift)) {
    std::tm local{};
    localtime_r(&now, &local);
    drift.driftX = local.tm_hour + local.tm_mday;
    drift.driftY = local.tm_yday + local.tm_min;
    drift.driftZ = local.tm_wday;
    drift.speedX = DriftSpeed(random);
    drift.speedY = DriftSpeed(random);
    drift.speedZ = DriftSpeed(random);
  }
  drift.driftX += drift.speedX;
  drift.driftY += drift.speedY;
  drift.driftZ += drift.speedZ;
}

void DrawGlobe(SceneState& scene, double sunX, double sunY, double sunZ, time_t now) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  if (scene.showDayNight) glEnable(GL_LIGHT0);
  else glDisable(GL_LIGHT0);
  SetMultisampling(true);
  glPushMatrix();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene.showDayNight ? NIGHT_AMBIENT : EVEN_AMBIENT);
  // The Earth is opaque (alpha 1 in its texels and its colour), so blending
  // would change none of its pixels: it is drawn without.
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_COLOR_MATERIAL);
  // Set while the modelview is the identity: eye coordinates, 1e19 units
  // away, so the light is in effect directional.
  const float sunPosition[4] = {static_cast<float>(sunX), static_cast<float>(sunY), static_cast<float>(sunZ), 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, sunPosition);
  glColor4f(1, 1, 1, 1);
  glTranslated(scene.sceneWidth / 2, scene.sceneHeight / 2, GLOBE_Z);

  const double unit = SphereUnit(scene);
  const TextureSet& t = scene.textures;
  if (t.earthTextureLoaded) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.earthTexture);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  // The lights need the day and night shading: without it there is no night.
  const bool cityLights = scene.showCityLights && scene.showDayNight && t.nightTextureLoaded;
  if (cityLights) {
    // In the unrotated frame, like the Sun's position: the antisolar
    // direction, and the plane through the Earth's centre facing it.
    const double length = std::sqrt(sunX * sunX + sunY * sunY + sunZ * sunZ);
    const float antisolar[4] = {static_cast<float>(-sunX / length), static_cast<float>(-sunY / length),
                                static_cast<float>(-sunZ / length), 0.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, antisolar);
    const double nightHalf[4] = {antisolar[0], antisolar[1], antisolar[2], 0};
    glClipPlane(GL_CLIP_PLANE2, nightHalf);
  }
  // North up and the observer's meridian toward the viewer.
  glPushMatrix();
  glRotated(scene.location.latitude - 90, 1, 0, 0);
  glRotated(-scene.location.longitude, 0, 0, 1);
  // The far half of the opaque Earth lies wholly behind its near half, which
  // covers the same outline: drawing it would only shade fragments that the
  // near half then replaces.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glCallList(scene.globeLists.earth);
  if (cityLights) AddCityLights(scene);
  glDisable(GL_CULL_FACE);
  glPopMatrix();

  glEnable(GL_BLEND);
  if (scene.showClouds) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.cloudTexture);
    AdvanceCloudDrift(scene.cloudDrift, scene.random, now);
    const CloudDrift& d = scene.cloudDrift;
    KeepInFrontOfEarthsMiddle(CLOUD_RADIUS * unit);
    // The clouds follow the observer's tilt but drift freely in longitude.
    glPushMatrix();
    glRotated(scene.location.latitude - 90, 1, 0, 0);
    glRotated(d.driftX, 1, 0, 0);
    glRotated(d.driftZ, 0, 0, 1);
    glRotated(d.driftY, 0, 1, 0);
    glCallList(scene.globeLists.clouds);
    glPopMatrix();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_TEXTURE_2D);
  }

  if (!scene.previewMode) {
    // Unrotated, its axis toward the viewer: the rim texture's middle rows lie
    // on the visible outline.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.rimTexture);
    KeepInFrontOfEarthsMiddle(RIM_RADIUS * unit);
    KeepRimBelowClearCap(RIM_RADIUS * unit, scene.globeLists);
    glCallList(scene.globeLists.rim);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
  }
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  SetMultisampling(false);
}

GlobeOutline GlobeOutlineOf(const SceneState& scene) {
  return {scene.windowWidth / 2.0, scene.windowHeight / 2.0,
          CLOUD_RADIUS * SphereUnit(scene) / scene.pixelUnit};
}
