// The screen saver's per-process scene record: the switches and paths read at
// start-up, the observer, the scene's extents and frame counter, and the state
// each part of the renderer keeps between frames.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

#include "screensaver/astro/time_scales.h"

inline constexpr int SCENE_PATH_SIZE = 300;
inline constexpr double SCENE_WIDTH = 125.0;

// The sky behind everything: (5, 10, 30) / 255 in single precision.
inline constexpr float BACKGROUND_COLOR[4] = {5 / 255.0f, 10 / 255.0f, 30 / 255.0f, 1.0f};

struct TextureSet {
  GLuint earthTexture = 0, cloudTexture = 0, rimTexture = 0, glowTexture = 0;
  int earthWidth = 0, earthHeight = 0;
  int cloudWidth = 0, cloudHeight = 0;
  bool earthTextureLoaded = false;
  // The city lights by night: made only when they are shown, and only from a
  // file that could be read.
  GLuint nightTexture = 0;
  bool nightTextureLoaded = false;
};

// Display lists of the globe's spheres, made for the scene's extents; 0 where
// there is none.
struct GlobeLists {
  GLuint earth = 0, clouds = 0, rim = 0;
  // The rim's stacks as compiled, and how many of them from the pole facing
  // the viewer blend nothing into the picture.
  int rimStacks = 0, rimClearStacks = 0;
};

// Angles in degrees and speeds in degrees per drawn cloud frame; all zero until
// the first cloud frame.
struct CloudDrift {
  double driftX = 0, driftY = 0, driftZ = 0;
  double speedX = 0, speedY = 0, speedZ = 0;
};

inline constexpr int STAR_COUNT = 100;
inline constexpr int FLARE_COUNT = 1;
inline constexpr int PREVIEW_STAR_COUNT = 20;

// A star's core compiled into a display list in its place, and the place,
// size and slices (as many stacks) it was compiled with.
struct CoreList {
  GLuint list = 0;
  double x = 0, y = 0, angle = 0, radius = 0;
  int tessellation = 0;
};

struct StarField {
  double starX[STAR_COUNT + FLARE_COUNT] = {};  // scene units; the flares after the stars
  double starY[STAR_COUNT + FLARE_COUNT] = {};
  double starSize[STAR_COUNT] = {};        // ray scale, 0.2 .. 0.9992
  double starBase[STAR_COUNT] = {};        // lowest brightness, 0 .. 0.3996
  double starPhase[STAR_COUNT] = {};       // twinkle phase, 0 .. 9.99
  double starAngle[STAR_COUNT] = {};       // -90, -45, 0 or 45 degrees
  double starBrightness[STAR_COUNT] = {};  // 0 .. 1
  double flareTime = -0.2;                 // the animation clock
  double flareSize = 0, flareAlpha = 0;
  bool flarePlaced = true;                 // moved since its last showing
  CoreList coreLists[STAR_COUNT];
  GLuint flareSphereLists[3] = {};  // of radius 1: 4, 16 and 32 slices and stacks
};

struct TextFont;

// Heights (character cells, pixels) and weights of the panel's fonts.
struct PanelFontSpec {
  int height, weight;
  bool operator==(const PanelFontSpec&) const = default;
};
struct PanelFontSizes {
  PanelFontSpec big, mid, small;
  bool operator==(const PanelFontSizes&) const = default;
};

// A rectangle of text on the picture, in pixels from the lower left corner.
struct TextBox {
  double left, bottom, right, top;
};

// Whether the disc of that centre and radius (pixels) reaches into the box.
inline bool DiscMeetsBox(double x, double y, double radius, const TextBox& box) {
  const double dx = (x < box.left ? box.left : x > box.right ? box.right : x) - x;
  const double dy = (y < box.bottom ? box.bottom : y > box.top ? box.top : y) - y;
  return dx * dx + dy * dy < radius * radius;
}

// A string rasterised in one font and compiled into a display list of its own.
struct CompiledText {
  GLuint list = 0;
  bool drawn = false;               // the rasteriser could draw it
  int bitmapWidth = 0, bitmapHeight = 0;
  bool measured = false;            // the rasteriser could measure it
  int textWidth = 0, textHeight = 0;
  unsigned lastFrame = 0;           // the text layer that last used it
};

// The panel's three fonts, made at the first frame and made again when the
// drawing area changes to one that wants other sizes; the font the next
// measuring or drawing uses; the maker caption's fade.
struct PanelFonts {
  bool made = false;
  PanelFontSizes sizes = {};  // what the fonts were made with
  TextFont* bigFont = nullptr;
  TextFont* midFont = nullptr;
  TextFont* smallFont = nullptr;
  TextFont* currentFont = nullptr;
  int captionCounter = 0;
  double captionAlpha = 0;
  GLuint textList = 0;  // the display list that holds the last compiled text
  // Each string compiled lately, by font and text, with its display list and
  // sizes: the panel's strings rarely change from one frame to the next, so
  // most are rasterised once. Strings no frame has used since the one before
  // are dropped at the start of the next.
  std::map<std::pair<TextFont*, std::string>, CompiledText> compiledTexts;
  unsigned textFrame = 0;  // counts the frames' text layers
  // Where this frame's text went so far: later strings that would overprint
  // one of these are left out, and so are the stars that would come near one.
  std::vector<TextBox> shownBoxes;
};

// The program's own pseudo-random numbers, 0 .. 32767.
struct SceneRandom {
  unsigned state = 1;
};

struct SceneState {
  bool previewMode = false;
  bool showStars = true, showPanel = true, showClouds = true, showDayNight = true;
  // Off unless asked for: installations from before the night textures, and
  // users who never asked, keep the picture they had.
  bool showCityLights = false;
  // The maker's caption fades in and out over the first seconds on screen; a
  // still picture (a desktop background) leaves it out.
  bool showCaption = true;
  char earthTexturePath[SCENE_PATH_SIZE] = "./pictures/earth.bmp";
  char earthPreviewTexturePath[SCENE_PATH_SIZE] = "./pictures/earth_small.bmp";
  char cloudTexturePath[SCENE_PATH_SIZE] = "./pictures/clouds.bmp";
  char cloudPreviewTexturePath[SCENE_PATH_SIZE] = "./pictures/clouds_small.bmp";
  char nightTexturePath[SCENE_PATH_SIZE] = "./pictures/night.bmp";
  char nightPreviewTexturePath[SCENE_PATH_SIZE] = "./pictures/night_small.bmp";
  ObserverLocation location;
  bool locationDefaulted = false;
  double sceneWidth = SCENE_WIDTH, sceneHeight = 0, sceneMax = 0, sceneMin = 0;
  double pixelUnit = 0;  // scene units per pixel of the drawing area
  int windowWidth = 0, windowHeight = 0;  // the drawing area (the window drawn into), pixels
  double displayScale = 1;  // the desktop's scale there: what is sized in pixels is multiplied by it
  int frameCounter = -1;
  TextureSet textures;
  GlobeLists globeLists;
  CloudDrift cloudDrift;
  StarField stars;
  PanelFonts fonts;
  SceneRandom random;
};

// The next pseudo-random integer, 0 .. 32767.
int NextSceneRandom(SceneRandom& random);
