// The real scene on the real Win32 host, in this process, as a user's
// installation runs it: the textures converted from the shipped JPEGs and
// named in the registry as setup names them, a fixed moment and place. The
// host runs full screen (its window then set to the shape under test) or as
// the preview in a window of the test's own; after a few frames the back
// buffer is read before the swap. The lit side must face where the Sun
// stands at that moment, the night side must be dark, the globe round and
// whole, and each string of the panel must have ink where it lies. The
// frames are kept as BMP files in build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "platform/host/host.h"
#include "platform/system/system.h"
#include "platform/win32/host_win32.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/app/scene.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/render/text_overlay.h"
#include "tests/picture_checks.h"
#include "tests/scene_restart.h"
#include "tests/sun_in_view.h"
#include "tests/win32_installed_textures.h"
#include "tests/win32_preview_parent.h"
#include "tests/win32_window_picture.h"

namespace {

// Moscow at 06:00 UT on the June solstice of 2026: the Sun stands over
// Central Asia, far right of and a little below the middle of the view.
constexpr double OBSERVER_LATITUDE = 55.75;
constexpr double OBSERVER_LONGITUDE = 37.62;
constexpr char MOMENT[] = "2026-06-21T06:00:00Z";

// Frames drawn before the one that is read back: the stars have moved and
// the sky report has been refreshed once since the first frame.
constexpr int FRAMES_BEFORE_CAPTURE = 5;
// A run that has not captured by then is ended, and its test fails.
constexpr UINT RUN_DEADLINE_MILLISECONDS = 60000;

// The globe's radius as a share of the smaller side of the window.
constexpr double GLOBE_RADIUS_SHARE = 0.85 * 0.45;

// A string of the panel where it was drawn, in pixels from the top left.
struct PanelBox {
  std::string utf8;
  int left, top, right, bottom;  // right and bottom exclusive
};

// What one run of the host left for the test.
struct Capture {
  Picture picture;
  std::vector<PanelBox> panel;
  int frames = 0;
  bool captured = false;
};

Capture capture;
int windowWidthWanted = 0, windowHeightWanted = 0;  // 0: the window as the host made it
HWND sceneWindow = nullptr;

// The shown strings of the panel as the scene lays them out for this frame.
std::vector<PanelBox> PanelBoxes(int height) {
  PanelTexts texts;
  FillPanelTexts(skyReport, sceneState.location, sceneState.locationDefaulted, texts);
  BeginTextLayer(sceneState.fonts);
  const double unit = sceneState.pixelUnit;
  std::vector<PanelBox> boxes;
  for (const PanelString& s : LayOutInfoPanel(sceneState, texts, CurrentTime())) {
    if (!s.shown) continue;
    const int left = static_cast<int>(std::floor(s.x / unit)), bottom = height - static_cast<int>(std::floor(s.y / unit));
    boxes.push_back({s.utf8, left, bottom - static_cast<int>(std::ceil(s.height)),
                     left + static_cast<int>(std::ceil(s.width)), bottom});
  }
  return boxes;
}

// The back buffer as it is about to be shown, rows from the top down.
Picture ReadBackBuffer() {
  int width = 0, height = 0;
  GetDrawingAreaSize(&width, &height);
  Picture picture{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 4)};
  std::vector<unsigned char> bottomUp(picture.rgba.size());
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy_n(&bottomUp[(height - 1 - y) * row], row, &picture.rgba[y * row]);
  }
  return picture;
}

void EndRun() {
  if (sceneWindow != nullptr) PostMessageW(sceneWindow, WM_CLOSE, 0, 0);
}

// The scene's start-up, in the window given the shape under test first, as
// a window of that size would have been made.
void StartSceneInShape() {
  sceneWindow = WindowFromDC(wglGetCurrentDC());
  if (windowWidthWanted > 0) {
    SetWindowPos(sceneWindow, nullptr, 0, 0, windowWidthWanted, windowHeightWanted, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  StartScene();
}

bool DrawSceneFrameAndCapture() {
  const bool drew = DrawSceneFrame();
  if (drew && !capture.captured && ++capture.frames > FRAMES_BEFORE_CAPTURE) {
    capture.picture = ReadBackBuffer();
    // The preview has no panel, and only the font of its caption.
    if (!sceneState.previewMode) capture.panel = PanelBoxes(capture.picture.height);
    capture.captured = true;
    EndRun();
  }
  return drew;
}

HostConfig ProvideCapturingConfig() {
  const HostConfig config = ProvideSceneConfig();
  SetStartupCallback(StartSceneInShape);
  SetFrameCallback(DrawSceneFrameAndCapture);
  return config;
}

void CALLBACK EndLateRun(HWND, UINT, UINT_PTR, DWORD) { EndRun(); }

// Runs the host with the command line until the capture ends it.
Capture RunHost(std::vector<std::string> arguments) {
  capture = Capture();
  sceneWindow = nullptr;
  RestartScene();
  std::vector<char*> argv;
  std::string program = "Velmora.scr";
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  SetHostProgram({ProvideCapturingConfig, nullptr});
  const UINT_PTR deadline = SetTimer(nullptr, 0, RUN_DEADLINE_MILLISECONDS, EndLateRun);
  EXPECT_EQ(RunWin32Host(static_cast<int>(argv.size()), argv.data()), 0);
  KillTimer(nullptr, deadline);
  EXPECT_TRUE(capture.captured) << "no frame was drawn";
  return capture;
}

// Keeps the picture as build/test-artifacts/win32_scene_<name>.bmp.
void KeepPicture(const Picture& picture, const std::string& name) {
  const std::filesystem::path folder = VELMORA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / ("win32_scene_" + name + ".bmp");
  EXPECT_TRUE(WriteBmpPicture(path, picture.width, picture.height, picture.rgba)) << path.string();
}

int Brightness(const unsigned char* p) { return p[0] + p[1] + p[2]; }

bool InsideAnyBox(const std::vector<PanelBox>& boxes, int x, int y) {
  for (const PanelBox& box : boxes) {
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) return true;
  }
  return false;
}

// Day where the Sun stands, night opposite it: the mean brightness of the
// globe's pixels whose Sun is higher than 30 degrees against those where it
// is more than 20 degrees below the horizon. Pixels under the panel's
// strings and near the limb (clouds, rim) are left out.
void ExpectLitTowardTheSun(const Capture& run, const Direction& sun, const std::string& what) {
  const Picture& picture = run.picture;
  const double radius = GLOBE_RADIUS_SHARE * std::min(picture.width, picture.height);
  const double centreX = picture.width / 2.0, centreY = picture.height / 2.0;
  long long daySum = 0, nightSum = 0;
  int dayCount = 0, nightCount = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const double dx = (x + 0.5 - centreX) / radius, dy = (centreY - y - 0.5) / radius;
      const double squared = dx * dx + dy * dy;
      if (squared > 0.9 * 0.9 || InsideAnyBox(run.panel, x, y)) continue;
      const double cosine = dx * sun.x + dy * sun.y + std::sqrt(1 - squared) * sun.z;
      if (cosine > 0.5) {
        daySum += Brightness(picture.At(x, y));
        ++dayCount;
      } else if (cosine < -0.34) {
        nightSum += Brightness(picture.At(x, y));
        ++nightCount;
      }
    }
  }
  ASSERT_GT(dayCount, 100) << what;
  ASSERT_GT(nightCount, 100) << what;
  const double day = static_cast<double>(daySum) / dayCount, night = static_cast<double>(nightSum) / nightCount;
  EXPECT_GT(day, 150) << what << ": the day side is dim";
  EXPECT_LT(night, 60) << what << ": the night side is lit";
  EXPECT_GT(day, 4 * night) << what;
}

// How far a pixel is from the sky's own colour, the background of the scene.
int FromTheSky(const unsigned char* p) {
  return std::abs(p[0] - 5) + std::abs(p[1] - 10) + std::abs(p[2] - 30);
}

// Round and whole: all round the lit half of the limb, the globe (land,
// cloud or sea) is there just inside its radius and the plain sky just
// outside its rim, and the whole disc lies in the window.
void ExpectRoundAndWhole(const Capture& run, const Direction& sun, const std::string& what) {
  const Picture& picture = run.picture;
  const double radius = GLOBE_RADIUS_SHARE * std::min(picture.width, picture.height);
  const double centreX = picture.width / 2.0, centreY = picture.height / 2.0;
  EXPECT_LE(2 * radius, std::min(picture.width, picture.height)) << what;
  int checked = 0, wrong = 0;
  for (int step = 0; step < 72; ++step) {
    const double angle = step * 3.14159265358979323846 / 36;
    const double ux = std::cos(angle), uy = std::sin(angle);
    // At the limb the Sun's height is its direction's share along it.
    if (ux * sun.x + uy * sun.y < 0.4) continue;
    const int insideX = static_cast<int>(centreX + 0.96 * radius * ux);
    const int insideY = static_cast<int>(centreY - 0.96 * radius * uy);
    const int outsideX = static_cast<int>(centreX + 1.07 * radius * ux);
    const int outsideY = static_cast<int>(centreY - 1.07 * radius * uy);
    if (InsideAnyBox(run.panel, insideX, insideY) || InsideAnyBox(run.panel, outsideX, outsideY)) continue;
    ++checked;
    if (FromTheSky(picture.At(insideX, insideY)) < 24 || FromTheSky(picture.At(outsideX, outsideY)) >= 24) ++wrong;
  }
  EXPECT_GT(checked, 8) << what;
  // A star may shine just outside the rim.
  EXPECT_LE(wrong, 1) << what << ": the limb is not where a round globe in the middle has it";
}

// Each string of the panel lies in the window and has ink in its box: pixels
// of its pale colours at 0.7 opacity, far brighter than the sky.
void ExpectPanelInk(const Capture& run, const std::string& what) {
  const Picture& picture = run.picture;
  ASSERT_GE(run.panel.size(), 10u) << what << ": the panel is missing";
  for (const PanelBox& box : run.panel) {
    EXPECT_GE(box.left, 0) << what << ": " << box.utf8;
    EXPECT_GE(box.top, 0) << what << ": " << box.utf8;
    EXPECT_LE(box.right, picture.width) << what << ": " << box.utf8;
    EXPECT_LE(box.bottom, picture.height) << what << ": " << box.utf8;
    int ink = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, picture.height); ++y) {
      for (int x = std::max(box.left, 0); x < std::min(box.right, picture.width); ++x) {
        ink += Brightness(picture.At(x, y)) > 300;
      }
    }
    // "--" is the shortest string shown: a few rows of a dash.
    EXPECT_GE(ink, 4) << what << ": no ink in the box of \"" << box.utf8 << "\"";
  }
}

class Win32SceneTest : public testing::Test {
 protected:
  // The textures as setup leaves them: converted from the shipped JPEGs into
  // the install folder, which the settings then name.
  static void SetUpTestSuite() {
    installFolder_ = TemporaryTextureFolder();
    texturesConverted_ = ConvertShippedTextures(installFolder_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(installFolder_); }

  void SetUp() override {
    ASSERT_TRUE(texturesConverted_);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
    ASSERT_TRUE(NameInstalledTextures(installFolder_));
    for (const auto& [name, value] : {std::pair{"Latitude", OBSERVER_LATITUDE}, {"Longitude", OBSERVER_LONGITUDE}}) {
      ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, sizeof value));
    }
    time_t moment = 0;
    ASSERT_TRUE(ParseUtcTimestamp(MOMENT, &moment));
    FixClock(moment);
  }
  void TearDown() override {
    ReleaseClock();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
  }

  static Direction Sun() {
    const Direction sun = SunInView(skyReport, OBSERVER_LATITUDE, OBSERVER_LONGITUDE);
    // The moment is chosen so that day and night both show, side by side.
    EXPECT_GT(std::hypot(sun.x, sun.y), 0.6);
    return sun;
  }

  static std::string installFolder_;
  static bool texturesConverted_;
};
std::string Win32SceneTest::installFolder_;
bool Win32SceneTest::texturesConverted_ = false;

struct Shape {
  int width, height;
};

// Full screen, in the whole screen and in windows of the shapes a saver
// meets: the preview's size, a square, 4:3 and 16:9.
TEST_F(Win32SceneTest, FullScreenFramesShowTheSunsSideTheNightAndThePanel) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const Shape shapes[] = {{screenWidth, screenHeight}, {320, 240}, {600, 600}, {1024, 768}, {1280, 720}};
  for (const Shape& shape : shapes) {
    const bool wholeScreen = shape.width == screenWidth && shape.height == screenHeight;
    windowWidthWanted = wholeScreen ? 0 : shape.width;
    windowHeightWanted = wholeScreen ? 0 : shape.height;
    const std::string what = std::to_string(shape.width) + "x" + std::to_string(shape.height);
    const Capture run = RunHost({"/s"});
    if (!run.captured) continue;
    KeepPicture(run.picture, what);
    ASSERT_EQ(run.picture.width, shape.width) << what;
    ASSERT_EQ(run.picture.height, shape.height) << what;
    EXPECT_FALSE(sceneState.previewMode);
    const Direction sun = Sun();
    ExpectLitTowardTheSun(run, sun, what);
    ExpectRoundAndWhole(run, sun, what);
    ExpectPanelInk(run, what);
  }
  windowWidthWanted = windowHeightWanted = 0;
}

// The preview in a box of the test's own, with the small textures: the same
// day and night, the globe round and whole.
TEST_F(Win32SceneTest, PreviewInAGivenWindowShowsTheSunsSideWithoutThePanel) {
  constexpr int WIDTH = 320, HEIGHT = 240;
  const HWND box = MakePreviewParent(WIDTH, HEIGHT);
  ASSERT_NE(box, nullptr);
  const Capture run = RunHost({"/p", std::to_string(reinterpret_cast<uintptr_t>(box))});
  DestroyWindow(box);
  ASSERT_TRUE(run.captured);
  KeepPicture(run.picture, "preview_320x240");
  ASSERT_EQ(run.picture.width, WIDTH);
  ASSERT_EQ(run.picture.height, HEIGHT);
  EXPECT_TRUE(sceneState.previewMode);
  const Direction sun = Sun();
  ExpectLitTowardTheSun(run, sun, "preview");
  ExpectRoundAndWhole(run, sun, "preview");
}

}  // namespace
