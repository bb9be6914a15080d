// The offscreen host under a scene of the test's own: small callbacks that
// log the host's calls and draw shapes whose pixels are known, so the order of
// the hooks, the simulated timer and the image read back can be checked
// without the real scene.
#include "platform/egl/host_egl.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace {

using Rgba = std::array<unsigned, 4>;

constexpr Rgba BACKGROUND{51, 102, 153, 255};
constexpr Rgba RED{255, 0, 0, 255};

// A clear to the background and a red rectangle over the bottom-left
// quarter of the picture.
void DrawBottomLeftQuarter() {
  glClearColor(BACKGROUND[0] / 255.0f, BACKGROUND[1] / 255.0f, BACKGROUND[2] / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1, 0, 0);
  glRectf(-1, -1, 0, 0);
}

// White on black with a slanted edge, which only multisampling softens.
void DrawSlantedTriangle() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(-0.6f, 1);
  glEnd();
}

// A near red rectangle, then a far blue one over it: with a depth buffer the
// red one stays in front.
void DrawNearThenFar() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);
  for (const float z : {-0.5f, 0.5f}) {
    if (z > 0) glColor3f(0, 0, 1);
    glVertex3f(-1, -1, z);
    glVertex3f(1, -1, z);
    glVertex3f(1, 1, z);
    glVertex3f(-1, 1, z);
  }
  glEnd();
  glDisable(GL_DEPTH_TEST);
}

// What the host did to the test scene, and how the scene behaves.
struct TestScene {
  HostConfig config;
  unsigned timerPeriod = 32;
  void (*draw)() = DrawBottomLeftQuarter;

  int hostConfigCalls = 0;
  std::string events;  // S start-up, F frame, T timer tick, E context end
  bool contextCurrentAtEnd = false;
  bool previewAtStartup = false;
  int drawingWidth = 0, drawingHeight = 0;
  std::vector<std::array<GLint, 4>> frameViewports;
};

TestScene scene;

void OnTimerTick() { scene.events += 'T'; }

void StartTestScene() {
  scene.events += 'S';
  scene.previewAtStartup = IsPreviewMode();
  GetDrawingAreaSize(&scene.drawingWidth, &scene.drawingHeight);
  glViewport(0, 0, 1, 1);  // the host's own viewport must win
  StartThreadTimer(scene.timerPeriod, OnTimerTick);
}

bool DrawTestFrame() {
  scene.events += 'F';
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  scene.frameViewports.push_back(viewport);
  scene.draw();
  return true;
}

void EndTestScene() {
  scene.events += 'E';
  scene.contextCurrentAtEnd = eglGetCurrentContext() != EGL_NO_CONTEXT;
}

HostConfig ProvideTestConfig() {
  ++scene.hostConfigCalls;
  SetStartupCallback(StartTestScene);
  SetFrameCallback(DrawTestFrame);
  SetContextEndCallback(EndTestScene);
  return scene.config;
}

class OffscreenHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = TestScene{};
    SetHostProgram({ProvideTestConfig, nullptr});
  }
  void TearDown() override { CloseOffscreenHost(); }

  // Opens a host, draws `frames` frames and reads the last one.
  std::vector<unsigned char> Render(const OffscreenOptions& options, int frames) {
    std::string error;
    std::vector<unsigned char> image;
    EXPECT_TRUE(OpenOffscreenHost(options, &error)) << error;
    EXPECT_TRUE(RunOffscreenFrames(frames, &error)) << error;
    EXPECT_TRUE(ReadOffscreenImage(&image));
    CloseOffscreenHost();
    return image;
  }
};

// (x, y) counted from the top-left corner of the top-down image.
Rgba PixelAt(const std::vector<unsigned char>& image, int width, int x, int y) {
  const unsigned char* p = &image[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(OffscreenHostTest, HooksRunInOrderWithTheViewportOfTheWholeImage) {
  std::string error;
  ASSERT_TRUE(OpenOffscreenHost({.width = 40, .height = 30}, &error)) << error;
  EXPECT_EQ(scene.hostConfigCalls, 1);
  EXPECT_EQ(scene.events, "");
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  ASSERT_TRUE(RunOffscreenFrames(2, &error)) << error;
  // Start-up once, before the first frame; one tick of the 32 ms timer before
  // each frame.
  EXPECT_EQ(scene.events, "STFTFTF");
  EXPECT_EQ(scene.hostConfigCalls, 1);
  EXPECT_EQ(scene.drawingWidth, 40);
  EXPECT_EQ(scene.drawingHeight, 30);
  ASSERT_EQ(scene.frameViewports.size(), 3u);
  for (const auto& viewport : scene.frameViewports) EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 40, 30}));
  // Last, the context's end, while the scene can still free what it made in it.
  CloseOffscreenHost();
  EXPECT_EQ(scene.events, "STFTFTFE");
  EXPECT_TRUE(scene.contextCurrentAtEnd);
}

TEST_F(OffscreenHostTest, AHostClosedBeforeStartUpEndsNoScene) {
  std::string error;
  ASSERT_TRUE(OpenOffscreenHost({.width = 40, .height = 30}, &error)) << error;
  CloseOffscreenHost();
  EXPECT_EQ(scene.events, "");
}

TEST_F(OffscreenHostTest, StartUpAloneDrawsNoFrame) {
  std::string error;
  std::vector<unsigned char> image;
  ASSERT_TRUE(OpenOffscreenHost({.width = 40, .height = 30}, &error)) << error;
  ASSERT_TRUE(RunOffscreenFrames(0, &error)) << error;
  EXPECT_EQ(scene.events, "S");
  EXPECT_FALSE(ReadOffscreenImage(&image));
}

TEST_F(OffscreenHostTest, TimerTicksFollowSimulatedTime) {
  struct Case {
    unsigned period;
    const char* events;  // four frames, one every 32 ms
  };
  const Case cases[] = {
      {32, "STFTFTFTF"},
      {64, "SFTFFTF"},
      {16, "STTFTTFTTFTTF"},
      {100, "SFFFTF"},
  };
  for (const Case& c : cases) {
    scene = TestScene{};
    scene.timerPeriod = c.period;
    std::string error;
    ASSERT_TRUE(OpenOffscreenHost({.width = 16, .height = 16}, &error)) << error;
    ASSERT_TRUE(RunOffscreenFrames(4, &error)) << error;
    EXPECT_EQ(scene.events, c.events) << c.period << " ms";
    CloseOffscreenHost();
  }
}

TEST_F(OffscreenHostTest, PreviewFlagAndImageSizeReachTheScene) {
  for (const bool preview : {false, true}) {
    scene = TestScene{};
    Render({.width = 24, .height = 52, .preview = preview}, 1);
    EXPECT_EQ(scene.previewAtStartup, preview);
    EXPECT_EQ(scene.drawingWidth, 24);
    EXPECT_EQ(scene.drawingHeight, 52);
  }
}

TEST_F(OffscreenHostTest, ImageComesTopRowFirstWithTheFramesColours) {
  for (const int samples : {0, 4}) {
    constexpr int WIDTH = 40, HEIGHT = 30;
    const std::vector<unsigned char> image = Render({.width = WIDTH, .height = HEIGHT, .samples = samples}, 1);
    ASSERT_EQ(image.size(), static_cast<size_t>(WIDTH * HEIGHT * 4));
    // The red quarter covers columns 0..19 and, top-down, rows 15..29.
    struct Probe {
      int x, y;
      Rgba expected;
    };
    const Probe probes[] = {
        {0, HEIGHT - 1, RED},       {19, 15, RED},         {0, 0, BACKGROUND},
        {WIDTH - 1, 0, BACKGROUND}, {WIDTH - 1, HEIGHT - 1, BACKGROUND},
        {20, 15, BACKGROUND},       {19, 14, BACKGROUND},
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(PixelAt(image, WIDTH, p.x, p.y), p.expected) << "samples " << samples << " at " << p.x << "," << p.y;
    }
  }
}

// The quarter, then what would spoil a careless read: a GL error not yet
// asked for, a one-pixel scissor box, a closed colour mask, and pixel packing
// with padded or longer rows.
void DrawQuarterAndLeaveReadingStateBehind() {
  DrawBottomLeftQuarter();
  glEnable(GL_TEXTURE_ENV);  // not a capability: GL_INVALID_ENUM
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  glPixelStorei(GL_PACK_ROW_LENGTH, 50);
}

TEST_F(OffscreenHostTest, StateTheSceneLeavesDoesNotChangeTheImage) {
  constexpr int WIDTH = 37, HEIGHT = 21;
  for (const int samples : {0, 4}) {
    scene = TestScene{};
    const std::vector<unsigned char> clean = Render({.width = WIDTH, .height = HEIGHT, .samples = samples}, 1);
    scene = TestScene{};
    scene.draw = DrawQuarterAndLeaveReadingStateBehind;
    const std::vector<unsigned char> image = Render({.width = WIDTH, .height = HEIGHT, .samples = samples}, 1);
    ASSERT_EQ(clean.size(), static_cast<size_t>(WIDTH * HEIGHT * 4));
    EXPECT_EQ(PixelAt(clean, WIDTH, 0, HEIGHT - 1), RED);
    EXPECT_EQ(PixelAt(clean, WIDTH, WIDTH - 1, 0), BACKGROUND);
    EXPECT_TRUE(image == clean) << "samples " << samples;
  }
}

TEST_F(OffscreenHostTest, OnlyMultisamplingLeavesIntermediateShadesOnASlantedEdge) {
  for (const int samples : {0, 2, 4}) {
    scene = TestScene{};
    scene.draw = DrawSlantedTriangle;
    const std::vector<unsigned char> image = Render({.width = 64, .height = 64, .samples = samples}, 1);
    ASSERT_EQ(image.size(), 64u * 64u * 4u);
    int intermediate = 0, white = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
      intermediate += image[i] > 0 && image[i] < 255;
      white += image[i] == 255;
    }
    EXPECT_GT(white, 64 * 64 / 4) << samples;
    if (samples == 0) {
      EXPECT_EQ(intermediate, 0);
    } else {
      EXPECT_GE(intermediate, 32) << samples;  // about one per row along the edge
    }
  }
}

TEST_F(OffscreenHostTest, DepthBufferOfEitherClassKeepsTheNearerSurface) {
  for (const int depthClass : {1, 2}) {
    for (const int samples : {0, 4}) {
      scene = TestScene{};
      scene.config.depthClass = depthClass;
      scene.draw = DrawNearThenFar;
      const std::vector<unsigned char> image = Render({.width = 16, .height = 16, .samples = samples}, 1);
      ASSERT_FALSE(image.empty());
      EXPECT_EQ(PixelAt(image, 16, 8, 8), RED) << "depth class " << depthClass << ", samples " << samples;
    }
  }
}

TEST_F(OffscreenHostTest, RefusesImpossibleOptionsAndStaysUsable) {
  const OffscreenOptions refused[] = {
      {.width = 0, .height = 30},
      {.width = 40, .height = -1},
      {.width = 40, .height = 30, .samples = 1},
      {.width = 40, .height = 30, .samples = -4},
      {.width = 40, .height = 30, .samples = 64},
      {.width = 1 << 20, .height = 30},
  };
  for (const OffscreenOptions& options : refused) {
    std::string error;
    EXPECT_FALSE(OpenOffscreenHost(options, &error))
        << options.width << "x" << options.height << ", samples " << options.samples;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RunOffscreenFrames(1, &error));
  }
  const std::vector<unsigned char> image = Render({.width = 20, .height = 10}, 1);
  EXPECT_EQ(image.size(), 20u * 10u * 4u);
}

TEST_F(OffscreenHostTest, CallsOutOfTurnFail) {
  std::string error;
  std::vector<unsigned char> image;
  EXPECT_FALSE(RunOffscreenFrames(1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadOffscreenImage(&image));

  ASSERT_TRUE(OpenOffscreenHost({.width = 40, .height = 30}, &error)) << error;
  EXPECT_FALSE(ReadOffscreenImage(&image));
  EXPECT_FALSE(RunOffscreenFrames(-1, &error));
  error.clear();
  EXPECT_FALSE(OpenOffscreenHost({.width = 8, .height = 8}, &error));
  EXPECT_FALSE(error.empty());
  // The open host is untouched by the refused second one.
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  ASSERT_TRUE(ReadOffscreenImage(&image));
  EXPECT_EQ(image.size(), 40u * 30u * 4u);
  EXPECT_EQ(scene.drawingWidth, 40);
}

}  // namespace
