#include "screensaver/render/stars.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double STAR_Z = -200.0;
constexpr double FLARE_Z = -190.0;
constexpr double CORE_LIFT = 20.0;
constexpr double FLARE_START_X = 20.0, FLARE_START_Y = 30.0;
constexpr double FLARE_MAX_SIZE_HALF = 6.0;  // the flare swells to twice this
constexpr int GRID = 1000;                  // star positions fall on 1/1000 of the extents
constexpr int CORE_TESSELLATION = 16;

constexpr float STAR_AMBIENT[4] = {0.6f, 0.6f, 1.0f, 1.0f};
constexpr float CORE_AMBIENT[4] = {0.5f, 0.5f, 1.0f, 1.0f};
constexpr float CORE_LIGHT_POSITION[4] = {1000.0f, 1000.0f, 1000.0f, 1.0f};

int RandomPermille(SceneRandom& random) { return NextSceneRandom(random) % GRID; }

void PlaceAtRandom(StarField& field, int index, SceneRandom& random, double sceneWidth, double sceneHeight) {
  field.starX[index] = RandomPermille(random) * 0.001 * sceneWidth;
  field.starY[index] = RandomPermille(random) * 0.001 * sceneHeight;
}

struct RayColors {
  float centre[4];  // at the core
  float tip[4];     // the sky's colour, so a ray fades into it
};

RayColors MakeRayColors(double opacity) {
  const float a = static_cast<float>(opacity);
  return {{1, 1, 1, a}, {BACKGROUND_COLOR[0], BACKGROUND_COLOR[1], BACKGROUND_COLOR[2], a}};
}

// Four rays from tips (+-dx, 0) and (0, +-dy) to the centre.
void DrawCross(const RayColors& colors, double dx, double dy) {
  const double tips[4][2] = {{-dx, 0}, {dx, 0}, {0, dy}, {0, -dy}};
  glBegin(GL_LINES);
  for (const auto& tip : tips) {
    glColor4fv(colors.tip);
    glVertex2d(tip[0], tip[1]);
    glColor4fv(colors.centre);
    glVertex2d(0, 0);
  }
  glEnd();
}

// The four rays turned by a further `degrees`.
void DrawTurnedCross(const RayColors& colors, double degrees, double dx, double dy) {
  glPushMatrix();
  glRotated(degrees, 0, 0, 1);
  DrawCross(colors, dx, dy);
  glPopMatrix();
}

// What stars and the flare share before their rays: blending, colour
// material, lines of the rays' width, the bluish ambient, and the frame moved
// to (x, y, z) and turned by the angle.
void BeginRays(double x, double y, double z, double angle, float rayWidth) {
  glPushMatrix();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_COLOR_MATERIAL);
  glLineWidth(rayWidth);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, STAR_AMBIENT);
  glTranslated(x, y, z);
  glRotated(angle, 0, 0, 1);
}

// How far the flare of that size reaches: its upright cross as far as its
// size, beyond its glow's two thirds of it.
double FlareReach(double size) { return size; }

// Whether anything drawn around (x, y) out to `reach` scene units, its lines
// `rayWidth` pixels wide, comes within the clearance of a shown string's box.
bool ReachesText(const SceneState& scene, double x, double y, double reach, float rayWidth) {
  const double u = scene.pixelUnit;
  const double px = x / u, py = y / u;
  const double clearance = reach / u + rayWidth / 2 + STAR_CLEARANCE_PIXELS * scene.displayScale;
  for (const TextBox& box : scene.fonts.shownBoxes) {
    if (DiscMeetsBox(px, py, clearance, box)) return true;
  }
  return false;
}

void EndRays() {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glPopMatrix();
}

}  // namespace

int NextSceneRandom(SceneRandom& random) {
  // A linear congruential generator with 15-bit results.
  random.state = random.state * 214013u + 2531011u;
  return static_cast<int>((random.state >> 16) & 0x7FFF);
}

void BuildStarField(StarField& field, SceneRandom& random, double sceneWidth, double sceneHeight) {
  for (int i = 0; i < STAR_COUNT; ++i) {
    PlaceAtRandom(field, i, random, sceneWidth, sceneHeight);
    field.starSize[i] = RandomPermille(random) * 0.0008 + 0.2;
    field.starBase[i] = RandomPermille(random) * 0.0004;
    field.starPhase[i] = RandomPermille(random) * 0.01;
    field.starBrightness[i] = 1;
    field.starAngle[i] = (NextSceneRandom(random) % 4 - 2) * 45.0;
  }
  for (int f = STAR_COUNT; f < STAR_COUNT + FLARE_COUNT; ++f) {
    field.starX[f] = FLARE_START_X;
    field.starY[f] = FLARE_START_Y;
  }
}

void AdvanceStarAnimation(StarField& field, SceneRandom& random, double sceneWidth, double sceneHeight) {
  field.flareTime += FLARE_TIME_STEP;
  for (int i = 0; i < STAR_COUNT; ++i) {
    const double amplitude = (1 - field.starBase[i]) / 2;
    field.starBrightness[i] =
        field.starBase[i] + amplitude + amplitude * std::cos((field.flareTime * 10 + field.starPhase[i]) * HALF_PI_SINGLE);
  }
  // The remainder keeps the clock's sign: nothing shows before the clock
  // passes zero.
  const double c = std::fmod(field.flareTime, FLARE_PERIOD);
  if (c >= 0 && c <= FLARE_SHOWING) {
    field.flareSize = FLARE_MAX_SIZE_HALF - FLARE_MAX_SIZE_HALF * std::cos(c * PI_SINGLE);
    field.flareAlpha = 0.5 - 0.5 * std::cos(c * PI_SINGLE);
    field.flarePlaced = false;
  } else if (!field.flarePlaced) {
    field.flarePlaced = true;
    for (int f = STAR_COUNT; f < STAR_COUNT + FLARE_COUNT; ++f) PlaceAtRandom(field, f, random, sceneWidth, sceneHeight);
  }
}

void StretchStarField(StarField& field, double oldSceneHeight, double newSceneHeight) {
  if (oldSceneHeight <= 0) return;
  for (double& y : field.starY) y *= newSceneHeight / oldSceneHeight;
}

void DrawStarField(SceneState& scene, GLUquadric* quadric) {
  StarField& field = scene.stars;
  const bool previewMode = scene.previewMode;
  const float rayWidth = static_cast<float>(scene.displayScale);
  glPushMatrix();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const int shown = previewMode ? PREVIEW_STAR_COUNT : STAR_COUNT;
  for (int i = 0; i < shown; ++i) {
    const double reach = StarReach(StarGeometryFor(field.starSize[i], previewMode));
    if (ReachesText(scene, field.starX[i], field.starY[i], reach, rayWidth)) continue;
    DrawStar(field, field.starX[i], field.starY[i], field.starSize[i], field.starAngle[i], field.starBrightness[i],
             previewMode, rayWidth);
  }
  glBindTexture(GL_TEXTURE_2D, scene.textures.glowTexture);
  for (int f = STAR_COUNT; f < STAR_COUNT + FLARE_COUNT; ++f) {
    if (ReachesText(scene, field.starX[f], field.starY[f], FlareReach(2 * FLARE_MAX_SIZE_HALF), rayWidth)) continue;
    glDisable(GL_LIGHT0);
    DrawFlare(quadric, field.starX[f], field.starY[f], field.flareSize, 0, field.flareAlpha, rayWidth);
    glEnable(GL_LIGHT0);
  }
  glPopMatrix();
}

double StarReach(const StarGeometry& g) {
  return std::max({g.crossX, g.crossY, g.diagonal, g.turned, g.coreRadius});
}

StarGeometry StarGeometryFor(double size, bool previewMode) {
  const double length = 2 * size;
  StarGeometry g;
  double p = length;
  if (!previewMode) {
    g.firstCrosses = true;
    g.crossX = 0.4 * length;
    g.crossY = 0.5 * length;
    g.diagonal = length / 4;
    p = length / 2;
  }
  g.turned = p / 2;
  g.coreRadius = p < 3 ? 0.1 * p : 0.3;
  return g;
}

void DrawStar(StarField& field, double x, double y, double size, double angle, double brightness, bool previewMode,
              float rayWidth) {
  const RayColors colors = MakeRayColors(brightness);
  const StarGeometry g = StarGeometryFor(size, previewMode);
  BeginRays(x, y, STAR_Z, angle, rayWidth);
  if (g.firstCrosses) {
    DrawCross(colors, g.crossX, g.crossY);
    DrawTurnedCross(colors, 45, g.diagonal, g.diagonal);
  }
  glPushMatrix();
  glTranslated(0, 0, CORE_LIFT);
  glLightfv(GL_LIGHT0, GL_POSITION, CORE_LIGHT_POSITION);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, CORE_AMBIENT);
  glColor4fv(colors.centre);
  DrawCachedSolidSphere(field, g.coreRadius);
  glPopMatrix();
  DrawTurnedCross(colors, 22, g.turned, g.turned);
  DrawTurnedCross(colors, -22, g.turned, g.turned);
  EndRays();
}

void DrawFlare(GLUquadric* quadric, double x, double y, double size, double angle, double alpha, float rayWidth) {
  const RayColors colors = MakeRayColors(alpha);
  const double length = 2 * size;
  BeginRays(x, y, FLARE_Z, angle, rayWidth);
  DrawCross(colors, 0.4 * length, 0.5 * length);
  const double q = length / 3;
  DrawTurnedCross(colors, 45, q / 2, q / 2);
  glPushMatrix();
  glTranslated(0, 0, CORE_LIFT);
  glColor4fv(colors.centre);
  gluSphere(quadric, 0.05 * q, 4, 4);
  // The glow texture is brightest toward the pole facing the viewer and clear
  // on the outline: the nested spheres add up to a soft disc.
  glEnable(GL_TEXTURE_2D);
  gluSphere(quadric, 0.2 * q, 16, 16);
  for (const double share : {0.65, 0.75, 1.0}) gluSphere(quadric, share * q, 32, 32);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  EndRays();
}

void DrawCachedSolidSphere(StarField& field, double radius) {
  const auto found = field.coreLists.find(radius);
  if (found != field.coreLists.end()) {
    glCallList(found->second);
    return;
  }
  const GLuint list = glGenLists(1);
  GLUquadric* solid = gluNewQuadric();
  gluQuadricDrawStyle(solid, GLU_FILL);
  gluQuadricNormals(solid, GLU_SMOOTH);
  glNewList(list, GL_COMPILE_AND_EXECUTE);
  gluSphere(solid, radius, CORE_TESSELLATION, CORE_TESSELLATION);
  glEndList();
  gluDeleteQuadric(solid);
  field.coreLists[radius] = list;
}

void FreeStarLists(StarField& field) {
  for (const auto& [radius, list] : field.coreLists) glDeleteLists(list, 1);
  field.coreLists.clear();
}
