// The text layer on the offscreen host: where the panel, the coordinates, the
// date and time and the maker caption land, read back from real frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "offscreen_scene_fixture.h"
#include "picture_checks.h"
#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "scene_restart.h"
#include "screensaver/app/scene.h"
#include "screensaver/render/text_overlay.h"

namespace {

struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows top-down
  // Pixels unlike the sky in the rectangle [x0, x1) x [y0, y1), y from the
  // bottom of the picture.
  int InkIn(int x0, int x1, int y0, int y1) const {
    int ink = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = &rgba[((static_cast<size_t>(height) - 1 - y) * width + x) * 4];
        if (std::abs(p[0] - 5) + std::abs(p[1] - 10) + std::abs(p[2] - 30) > 30) ++ink;
      }
    }
    return ink;
  }
};

class PanelRenderTest : public OffscreenSceneTest {
 protected:
  void SetUp() override {
    OffscreenSceneTest::SetUp();
    Store("ShowStar", 0);
  }
  static void StoreLocation() {
    const double latitude = 55.75, longitude = 37.62;
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Latitude", &latitude, sizeof latitude));
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Longitude", &longitude, sizeof longitude));
  }
  void Start(int width, int height, double scale = 1) {
    time_t t = 0;
    ASSERT_TRUE(ParseUtcTimestamp("2026-12-15T10:00:00Z", &t));
    FixClock(t);
    RestartScene();
    OffscreenOptions options;
    options.width = width;
    options.height = height;
    options.scale = scale;
    std::string error;
    ASSERT_TRUE(OpenOffscreenHost(options, &error)) << error;
  }
  Frame Draw(int frames) {
    std::string error;
    EXPECT_TRUE(RunOffscreenFrames(frames, &error)) << error;
    Frame frame;
    frame.width = sceneState.windowWidth;
    frame.height = sceneState.windowHeight;
    EXPECT_TRUE(ReadOffscreenImage(&frame.rgba));
    return frame;
  }
};

TEST(PanelFonts, SizesFollowTheDrawingAreaAndTheDesktopsScale) {
  struct Case {
    int width, height;
    double scale;
    int big, mid, small;
  };
  for (const Case& c : {Case{1280, 720, 1, 50, 18, 16}, Case{1024, 576, 1, 50, 18, 16}, Case{800, 600, 1, 46, 14, 12},
                        // The large font keeps to an eighth of a small window's height.
                        Case{600, 300, 1, 37, 14, 12}, Case{320, 240, 1, 30, 14, 12}, Case{1920, 200, 1, 25, 18, 16},
                        // A scaled desktop: the sizes of its own pixels, times the scale.
                        Case{3840, 2160, 1, 50, 18, 16}, Case{3840, 2160, 2, 100, 36, 32},
                        Case{1920, 1080, 1.5, 75, 27, 24}, Case{2560, 1440, 1.25, 63, 23, 20},
                        // 1280x800 at 200 % is 640x400 of the desktop's pixels: narrow.
                        Case{1280, 800, 2, 92, 28, 24}, Case{1024, 768, 1.5, 69, 21, 18}, Case{600, 600, 2, 75, 28, 24}}) {
    const PanelFontSizes sizes = PanelFontSizesFor(c.width, c.height, c.scale);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale);
    EXPECT_EQ(sizes.big.height, c.big) << what;
    EXPECT_EQ(sizes.mid.height, c.mid) << what;
    EXPECT_EQ(sizes.small.height, c.small) << what;
  }
  const PanelFontSizes wide = PanelFontSizesFor(1280, 720, 2);
  EXPECT_EQ(wide.big.weight, 600);
  EXPECT_EQ(wide.mid.weight, 600);
  EXPECT_EQ(wide.small.weight, 400);
}

// On the same screen, the clock and the panel's block grow with the scale
// and keep their corners.
TEST_F(PanelRenderTest, TheClockAndThePanelGrowWithTheDesktopsScale) {
  StoreLocation();
  // The margins are shares of the picture's width, as in any window: only
  // the heights grow.
  struct Measured {
    int clock, panelHeight;
  };
  std::vector<Measured> measured;
  const double scales[] = {1, 1.5, 2};
  for (const double scale : scales) {
    Start(2560, 1440, scale);
    const Frame f = Draw(1);
    Measured m{0, 0};
    m.clock = ClockHeight(Picture{f.width, f.height, f.rgba}, {0, 0, f.width, f.height});
    // The panel: from its lowest inked row to its highest, at the bottom left.
    int lowest = -1, highest = -1;
    for (int y = 0; y < f.height / 2; ++y) {
      if (f.InkIn(0, f.width / 4, y, y + 1) == 0) continue;
      if (lowest < 0) lowest = y;
      highest = y;
    }
    m.panelHeight = highest - lowest + 1;
    measured.push_back(m);
    CloseOffscreenHost();
  }
  ASSERT_GT(measured[0].clock, 20);
  ASSERT_GT(measured[0].panelHeight, 100);
  for (size_t i = 1; i < measured.size(); ++i) {
    EXPECT_NEAR(measured[i].clock, scales[i] * measured[0].clock, 0.06 * scales[i] * measured[0].clock) << scales[i];
    EXPECT_NEAR(measured[i].panelHeight, scales[i] * measured[0].panelHeight,
                0.06 * scales[i] * measured[0].panelHeight)
        << scales[i];
  }
}

TEST_F(PanelRenderTest, TextLiesInItsPlaces) {
  StoreLocation();
  Start(1280, 720);
  const Frame f = Draw(1);
  // The small font's cell is 16 px: row k of the panel starts 1.5 scene units
  // (15 px) plus k - 2 cells above the bottom.
  const int lineStep = 16, rowBase = 15;
  for (int row = 2; row <= 10; ++row) {
    const int y0 = rowBase + (row - 2) * lineStep;
    const int ink = f.InkIn(0, 300, y0, y0 + lineStep);
    if (row == 6) {
      EXPECT_EQ(ink, 0) << "row 6 stays empty";
    } else {
      EXPECT_GT(ink, 40) << "row " << row;
    }
  }
  EXPECT_EQ(f.InkIn(0, 300, rowBase + 9 * lineStep + 4, 400), 0);  // nothing above row 10
  EXPECT_GT(f.InkIn(0, 200, 720 - 3 * lineStep - 10, 720), 100);   // coordinates, top left
  EXPECT_GT(f.InkIn(900, 1280, 720 - 80, 720), 400);               // date and large time, top right
  EXPECT_EQ(f.InkIn(1000, 1280, 0, 30), 0);                        // no caption yet
}

TEST_F(PanelRenderTest, NoPanelWhenSwitchedOffButTheLocationWarningWhenDefaulted) {
  Store("ShowText", 0);
  Start(1280, 720);
  const Frame f = Draw(1);
  EXPECT_EQ(f.InkIn(0, 300, 0, 200), 0);
  EXPECT_EQ(f.InkIn(0, 400, 640, 720), 0);

  CloseOffscreenHost();
  Store("ShowText", 1);
  Start(1280, 720);
  const Frame defaulted = Draw(1);
  // "Set up your own location!" in red after the title.
  int red = 0;
  for (int y = 700; y < 720; ++y) {
    for (int x = 0; x < 400; ++x) {
      const unsigned char* p = &defaulted.rgba[((719 - static_cast<size_t>(y)) * 1280 + x) * 4];
      if (p[0] > 150 && p[1] < 60 && p[2] < 80) ++red;
    }
  }
  EXPECT_GT(red, 30);
}

// velmora-wallpaper keeps one scene for every picture and draws each in a
// context of its own: what the scene compiled in the last context must not
// stand in for anything in the next.
TEST_F(PanelRenderTest, ASceneStartedAgainInANewContextDrawsTheSamePicture) {
  StoreLocation();
  Store("ShowClouds", 0);  // their drift goes on from picture to picture
  Start(640, 360);
  const Frame first = Draw(1);
  ASSERT_GT(first.InkIn(0, 640, 0, 360), 1000);
  CloseOffscreenHost();
  std::string error;
  ASSERT_TRUE(OpenOffscreenHost({.width = 640, .height = 360}, &error)) << error;
  const Frame again = Draw(1);
  EXPECT_EQ(again.InkIn(0, 640, 0, 360), first.InkIn(0, 640, 0, 360));
  EXPECT_TRUE(again.rgba == first.rgba);
}

TEST_F(PanelRenderTest, RussianLabelsDrawGlyphs) {
  StoreLocation();
  const unsigned russian = 1;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Language", &russian, sizeof russian));
  Start(1280, 720);
  const Frame f = Draw(1);
  // "Солнце:" in the middle font where "Sun:" would be, and every label row inked.
  EXPECT_GT(f.InkIn(0, 90, 15 + 8 * 16, 15 + 9 * 16 + 4), 60);
  for (int row : {2, 3, 4, 7, 8, 9}) EXPECT_GT(f.InkIn(0, 120, 15 + (row - 2) * 16, 15 + (row - 1) * 16), 30) << row;
}

TEST_F(PanelRenderTest, CaptionFadesInAfterFiftyFramesAndIsGoneAfter350) {
  Store("ShowText", 0);
  Start(320, 180);
  // Bottom right, where only the caption goes.
  auto caption = [](const Frame& f) { return f.InkIn(200, 320, 0, 16); };
  EXPECT_EQ(caption(Draw(51)), 0);  // 51 calls: its opacity is still 0
  EXPECT_GT(caption(Draw(48)), 20);  // 99 calls: nearly opaque
  EXPECT_GT(caption(Draw(101)), 20);  // 200 calls: holding
  EXPECT_EQ(caption(Draw(151)), 0);  // 351 calls: gone
  EXPECT_EQ(sceneState.fonts.captionCounter, 350);
}

}  // namespace
