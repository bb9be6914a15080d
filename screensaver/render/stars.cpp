#include "screensaver/render/stars.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "screensaver/render/sphere_lists.h"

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

// A ray's colours at the core and at its tip, which has the sky's colour so
// that the ray fades into it, with the star's opacity. The rays take no light
// but an ambient one, so they are drawn unlit in their colours' products with
// it.
struct RayColors {
  float centre[4];
  float tip[4];
};

RayColors MakeRayColors(double opacity, const float (&ambient)[4]) {
  const float a = static_cast<float>(opacity);
  return {{ambient[0], ambient[1], ambient[2], a},
          {BACKGROUND_COLOR[0] * ambient[0], BACKGROUND_COLOR[1] * ambient[1], BACKGROUND_COLOR[2] * ambient[2], a}};
}

// Lines from a tip to a centre, in scene coordinates, with a colour at each
// end: the rays of many stars for one glDrawArrays.
struct RayBatch {
  std::vector<float> positions;  // x, y, z of each end
  std::vector<float> colors;     // r, g, b, a of each end
};

void AddEnd(RayBatch& batch, double x, double y, double z, const float (&color)[4]) {
  batch.positions.insert(batch.positions.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
  batch.colors.insert(batch.colors.end(), std::begin(color), std::end(color));
}

// Four rays to the centre (x, y, z) from the tips (-dx, 0), (dx, 0), (0, dy)
// and (0, -dy), turned by `degrees`.
void AddCross(RayBatch& batch, const RayColors& colors, double x, double y, double z, double degrees, double dx,
              double dy) {
  const double turn = degrees * M_PI / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  const double tips[4][2] = {{-dx, 0}, {dx, 0}, {0, dy}, {0, -dy}};
  for (const auto& tip : tips) {
    AddEnd(batch, x + c * tip[0] - s * tip[1], y + s * tip[0] + c * tip[1], z, colors.tip);
    AddEnd(batch, x, y, z, colors.centre);
  }
}

void DrawRays(const RayBatch& batch) {
  if (batch.positions.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, batch.positions.data());
  glColorPointer(4, GL_FLOAT, 0, batch.colors.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batch.positions.size() / 3));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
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

// The star's core: a sphere of `tessellation` slices and stacks in its
// place, lifted toward the viewer off its rays, lit by light 0 from its upper
// right in its own turned frame. Compiled again when the star has moved or
// changed, or the drawing area's size changed its tessellation.
GLuint CoreListOf(StarField& field, int star, double radius, int tessellation) {
  CoreList& core = field.coreLists[star];
  const double x = field.starX[star], y = field.starY[star], angle = field.starAngle[star];
  if (core.list != 0 && core.x == x && core.y == y && core.angle == angle && core.radius == radius &&
      core.tessellation == tessellation) {
    return core.list;
  }
  FreeList(core.list);
  core = {glGenLists(1), x, y, angle, radius, tessellation};
  if (core.list == 0) return 0;
  GLUquadric* solid = gluNewQuadric();
  gluQuadricDrawStyle(solid, GLU_FILL);
  gluQuadricNormals(solid, GLU_SMOOTH);
  glNewList(core.list, GL_COMPILE);
  glPushMatrix();
  glTranslated(core.x, core.y, STAR_Z);
  glRotated(core.angle, 0, 0, 1);
  glTranslated(0, 0, CORE_LIFT);
  glLightfv(GL_LIGHT0, GL_POSITION, CORE_LIGHT_POSITION);
  gluSphere(solid, radius, tessellation, tessellation);
  glPopMatrix();
  glEndList();
  gluDeleteQuadric(solid);
  return core.list;
}

// The flare's glow: nested spheres of radius 1, scaled to their shares of
// its size, textured but the smallest.
struct FlareSphere {
  int list;  // index in flareSphereLists
  double share;
  bool textured;
};
constexpr int FLARE_SPHERE_TESSELLATIONS[3] = {4, 16, 32};
constexpr FlareSphere FLARE_SPHERES[] = {
    {0, 0.05, false}, {1, 0.2, true}, {2, 0.65, true}, {2, 0.75, true}, {2, 1.0, true}};

GLuint FlareSphereList(StarField& field, int index, GLUquadric* quadric) {
  GLuint& list = field.flareSphereLists[index];
  if (list == 0) {
    list = CompileSphere(quadric, 1, FLARE_SPHERE_TESSELLATIONS[index], FLARE_SPHERE_TESSELLATIONS[index]);
  }
  return list;
}

// The flare at (x, y): an upright and a 45-degree cross, and its glow, lit
// by the bluish ambient light alone. One flare, whose long rays show every
// step of their ends: they are placed by the GL in the flare's own frame.
void DrawFlare(StarField& field, GLUquadric* quadric, double x, double y, double size, double alpha) {
  const RayColors colors = MakeRayColors(alpha, STAR_AMBIENT);
  const double length = 2 * size;
  const double q = length / 3;
  RayBatch upright, diagonal;
  AddCross(upright, colors, 0, 0, 0, 0, 0.4 * length, 0.5 * length);
  AddCross(diagonal, colors, 0, 0, 0, 0, q / 2, q / 2);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslated(x, y, FLARE_Z);
  DrawRays(upright);
  glPushMatrix();
  glRotated(45, 0, 0, 1);
  DrawRays(diagonal);
  glPopMatrix();

  glEnable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, STAR_AMBIENT);
  glColor4f(1, 1, 1, static_cast<float>(alpha));
  glTranslated(0, 0, CORE_LIFT);
  // The glow texture is brightest toward the pole facing the viewer and clear
  // on the outline: the nested spheres add up to a soft disc.
  for (const FlareSphere& sphere : FLARE_SPHERES) {
    if (sphere.textured) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glScaled(sphere.share * q, sphere.share * q, sphere.share * q);
    glCallList(FlareSphereList(field, sphere.list, quadric));
    glPopMatrix();
  }
  glDisable(GL_TEXTURE_2D);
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
  } else {
    // The last tick of a showing leaves a flare too faint to see; between
    // showings there is none to draw.
    field.flareSize = field.flareAlpha = 0;
    if (!field.flarePlaced) {
      field.flarePlaced = true;
      for (int f = STAR_COUNT; f < STAR_COUNT + FLARE_COUNT; ++f) {
        PlaceAtRandom(field, f, random, sceneWidth, sceneHeight);
      }
    }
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
  const int count = previewMode ? PREVIEW_STAR_COUNT : STAR_COUNT;
  // The stars' upright and 45-degree crosses go under their cores, in the
  // bluish sky light; the turned crosses over them, in the cores' light.
  RayBatch under, over;
  struct ShownStar {
    int index;
    double coreRadius;
  };
  ShownStar shown[STAR_COUNT];
  int shownCount = 0;
  for (int i = 0; i < count; ++i) {
    const StarGeometry g = StarGeometryFor(field.starSize[i], previewMode);
    const double x = field.starX[i], y = field.starY[i], angle = field.starAngle[i];
    if (ReachesText(scene, x, y, StarReach(g), rayWidth)) continue;
    shown[shownCount++] = {i, g.coreRadius};
    if (g.firstCrosses) {
      const RayColors colors = MakeRayColors(field.starBrightness[i], STAR_AMBIENT);
      AddCross(under, colors, x, y, STAR_Z, angle, g.crossX, g.crossY);
      AddCross(under, colors, x, y, STAR_Z, angle + 45, g.diagonal, g.diagonal);
    }
    const RayColors colors = MakeRayColors(field.starBrightness[i], CORE_AMBIENT);
    AddCross(over, colors, x, y, STAR_Z, angle + 22, g.turned, g.turned);
    AddCross(over, colors, x, y, STAR_Z, angle - 22, g.turned, g.turned);
  }

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(rayWidth);
  glDisable(GL_LIGHTING);
  DrawRays(under);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, CORE_AMBIENT);
  const int coreTessellation =
      ScaledTessellation(CORE_TESSELLATION, TessellationShare(std::min(scene.windowWidth, scene.windowHeight)));
  for (int k = 0; k < shownCount; ++k) {
    glColor4f(1, 1, 1, static_cast<float>(field.starBrightness[shown[k].index]));
    glCallList(CoreListOf(field, shown[k].index, shown[k].coreRadius, coreTessellation));
  }
  glDisable(GL_LIGHTING);
  DrawRays(over);

  // The flare's spheres are compiled with the first frame, as the cores are,
  // not in the frame of its first showing.
  for (int index = 0; index < static_cast<int>(std::size(field.flareSphereLists)); ++index) {
    FlareSphereList(field, index, quadric);
  }
  glBindTexture(GL_TEXTURE_2D, scene.textures.glowTexture);
  for (int f = STAR_COUNT; f < STAR_COUNT + FLARE_COUNT; ++f) {
    if (field.flareAlpha <= 0) continue;
    if (ReachesText(scene, field.starX[f], field.starY[f], FlareReach(2 * FLARE_MAX_SIZE_HALF), rayWidth)) continue;
    DrawFlare(field, quadric, field.starX[f], field.starY[f], field.flareSize, field.flareAlpha);
  }
  glDisable(GL_BLEND);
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

void FreeStarLists(StarField& field) {
  for (CoreList& core : field.coreLists) {
    FreeList(core.list);
    core = CoreList{};
  }
  for (GLuint& list : field.flareSphereLists) FreeList(list);
}
