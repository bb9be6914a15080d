#include "screensaver/app/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "common/crt_locale.h"
#include "base/files.h"
#include "common/installed_files.h"
#include "common/maker.h"
#include "common/settings_store.h"
#include "platform/host/host.h"
#include "platform/system/system.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/render/globe.h"
#include "screensaver/render/stars.h"
#include "screensaver/render/text_overlay.h"
#include "screensaver/render/textures.h"
#include "screensaver/render/view.h"

SceneState sceneState;
SceneSettingOverrides sceneSettingOverrides;

namespace {

constexpr int SKY_REPORT_EVERY_FRAMES = 4;

// Made once and reused for every textured sphere the scene compiles: filled,
// smooth normals, texture coordinates on. A quadric holds no GL objects: one
// serves every scene and context of the process.
GLUquadric* sphereQuadric = nullptr;

// A switch is one byte; any non-zero byte is on. Unreadable leaves it on.
void ReadSwitch(const char* name, bool* value) {
  unsigned char stored = 1;
  if (ReadSettingBytes(SETTINGS_SUBKEY, name, &stored, sizeof stored)) *value = stored != 0;
}

// A path is accepted only as a string. Where neither the settings nor the
// install folders give a readable texture, the buffer keeps its default, the
// pictures/ folder beside where the program runs. A texture found nowhere
// leaves the globe white: the user is told, once in a process.
void ReadTexturePath(const char* name, char (&path)[SCENE_PATH_SIZE]) {
  char stored[SCENE_PATH_SIZE] = {};
  ReadSettingString(SETTINGS_SUBKEY, name, stored, sizeof stored);
  stored[SCENE_PATH_SIZE - 1] = '\0';
  std::string usable;
  if (FindInstalledFile(name, stored, &usable) && usable.size() < sizeof path) {
    std::memcpy(path, usable.c_str(), usable.size() + 1);
    return;
  }
  static bool missingTold = false;
  if (!missingTold && !IsReadableFile(path)) {
    missingTold = true;
    const char* lastSlash = std::strrchr(path, '/');
    const char* fileName = lastSlash != nullptr ? lastSlash + 1 : path;
    const std::string where = stored[0] != '\0' ? std::string(stored) + " cannot be read" : "the settings name none";
    std::fprintf(stderr, "velmora: no texture %s to read: %s, and none is in %s/, in the system's data folders or in "
                 "%s; run setup_velmora\n", fileName, where.c_str(), DefaultInstallFolder().c_str(), path);
  }
}

// The scene is 125 units across the area it draws into and as tall as that
// area's shape makes it, so that a unit is as tall as it is wide and the
// globe stays round in any window. The desktop's scale there is read with
// it. True when the area's size changed since the extents were last set.
bool UpdateSceneExtents(SceneState& scene) {
  scene.displayScale = GetDrawingAreaScale();
  int width = 0, height = 0;
  GetDrawingAreaSize(&width, &height);
  if (width <= 0 || height <= 0) {
    width = 1;
    height = 1;
  }
  if (width == scene.windowWidth && height == scene.windowHeight) return false;
  scene.sceneWidth = SCENE_WIDTH;
  scene.sceneHeight = SCENE_WIDTH * height / width;
  scene.sceneMax = scene.sceneWidth > scene.sceneHeight ? scene.sceneWidth : scene.sceneHeight;
  scene.sceneMin = scene.sceneWidth < scene.sceneHeight ? scene.sceneWidth : scene.sceneHeight;
  scene.pixelUnit = SCENE_WIDTH / width;
  scene.windowWidth = width;
  scene.windowHeight = height;
  return true;
}

// The text layer is drawn unlit, untextured, coloured directly and blended
// (its colours' alpha of 0.7), in front of everything by depth; the passes
// after it expect lighting and texturing back on.
void DrawTextLayer(SceneState& scene) {
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  MakePanelFonts(scene.fonts, scene.previewMode, scene.windowWidth, scene.windowHeight, scene.displayScale);
  BeginTextLayer(scene.fonts);
  const time_t now = CurrentTime();
  if (scene.showPanel && !scene.previewMode) {
    PanelTexts texts;
    FillPanelTexts(skyReport, scene.location, scene.locationDefaulted, texts);
    DrawInfoPanel(scene, texts, now);
  }
  if (scene.showCaption) DrawMakerCaption(scene, MAKER_WEB_SITE);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}

// The context goes with every list and texture made in it, and a later one
// hands out the same names for other objects: nothing of the scene may keep
// one.
void EndScene() {
  SceneState& scene = sceneState;
  FreeSceneTextures(scene.textures);
  FreeCompiledTexts(scene.fonts);
  FreeStarLists(scene.stars);
  FreeGlobeLists(scene.globeLists);
}

void TickStarAnimation() {
  AdvanceStarAnimation(sceneState.stars, sceneState.random, sceneState.sceneWidth, sceneState.sceneHeight);
}

}  // namespace

void StartScene() {
  SceneState& scene = sceneState;
  scene.previewMode = IsPreviewMode();

  if (sceneSettingOverrides.haveLanguage) {
    SelectUiLanguage(sceneSettingOverrides.language);
  } else {
    ApplyStoredUiLanguage();
  }
  SetCrtLocale("English");
  SetCrtLocale(CrtLocaleNameForLocaleId(GetThreadLocaleId()));
  LoadUiTexts();

  ReadSwitch("ShowStar", &scene.showStars);
  ReadSwitch("ShowText", &scene.showPanel);
  ReadSwitch("ShowClouds", &scene.showClouds);
  ReadSwitch("ShowDayNight", &scene.showDayNight);
  ReadSwitch("ShowCityLights", &scene.showCityLights);
  ApplyDisplaySwitchOverrides(scene);
  ReadTexturePath("textures00", scene.earthTexturePath);
  ReadTexturePath("textures01", scene.earthPreviewTexturePath);
  ReadTexturePath("textures02", scene.cloudTexturePath);
  ReadTexturePath("textures03", scene.cloudPreviewTexturePath);
  // Looked for only when shown: an installation from before the night
  // textures has none, and then needs no word about it.
  if (scene.showCityLights) {
    ReadTexturePath("textures04", scene.nightTexturePath);
    ReadTexturePath("textures05", scene.nightPreviewTexturePath);
  }

  const time_t now = CurrentTime();
  if (sceneSettingOverrides.haveLocation) {
    scene.location = sceneSettingOverrides.location;
    scene.locationDefaulted = false;
  } else {
    scene.locationDefaulted =
        LoadStartupLocation(&scene.location, uiTextTable.languageOffset == UI_TEXT_ENGLISH, now);
  }
  observerLocation = scene.location;

  UpdateSceneExtents(scene);
  SetUpView(scene);
  if (scene.previewMode) {
    LoadSceneTextures(scene.textures, scene.earthPreviewTexturePath, scene.cloudPreviewTexturePath);
  } else {
    LoadSceneTextures(scene.textures, scene.earthTexturePath, scene.cloudTexturePath);
  }
  if (scene.showCityLights) {
    LoadNightTexture(scene.textures, scene.previewMode ? scene.nightPreviewTexturePath : scene.nightTexturePath);
  }
  SetUpGlobeLighting();
  if (!sphereQuadric) {
    sphereQuadric = gluNewQuadric();
    gluQuadricDrawStyle(sphereQuadric, GLU_FILL);
    gluQuadricNormals(sphereQuadric, GLU_SMOOTH);
    gluQuadricTexture(sphereQuadric, GL_TRUE);
  }
  CompileGlobeLists(scene, sphereQuadric);

  scene.random.state = static_cast<unsigned>(now);
  BuildStarField(scene.stars, scene.random, scene.sceneWidth, scene.sceneHeight);

  StartThreadTimer(STAR_TIMER_MILLISECONDS, TickStarAnimation);
}

bool DrawSceneFrame() {
  SceneState& scene = sceneState;
  SetMultisampling(false);
  ++scene.frameCounter;
  if (scene.previewMode && scene.frameCounter % 2 != 0) return false;

  const double previousHeight = scene.sceneHeight;
  if (UpdateSceneExtents(scene)) {
    SetUpView(scene);
    StretchStarField(scene.stars, previousHeight, scene.sceneHeight);
    CompileGlobeLists(scene, sphereQuadric);
  }

  glClearColor(BACKGROUND_COLOR[0], BACKGROUND_COLOR[1], BACKGROUND_COLOR[2], BACKGROUND_COLOR[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (scene.frameCounter % SKY_REPORT_EVERY_FRAMES == 0) ComputeSkyReport();
  double sunX, sunY, sunZ;
  ComputeSunLightPosition(skyReport, scene.location, sunX, sunY, sunZ);

  DrawTextLayer(scene);
  if (scene.showStars) DrawStarField(scene, sphereQuadric);
  DrawGlobe(scene, sunX, sunY, sunZ, CurrentTime());
  glFlush();
  return true;
}

HostConfig ProvideSceneConfig() {
  SetStartupCallback(StartScene);
  SetFrameCallback(DrawSceneFrame);
  SetContextEndCallback(EndScene);
  return HostConfig{};
}
