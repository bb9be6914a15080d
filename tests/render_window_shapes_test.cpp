// The scene in drawing areas of every shape it meets, on the offscreen host:
// a settings preview, a square window, 16:9 and 4:3 screens, a test window.
// The globe stays round and centred, and no two strings of the panel
// overprint each other or leave the picture. Screenshots are kept in
// build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "offscreen_scene_fixture.h"
#include "picture_checks.h"
#include "scene_restart.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/app/scene.h"
#include "screensaver/app/sky_refresh.h"
#include "screensaver/render/globe.h"
#include "screensaver/render/stars.h"
#include "screensaver/render/text_overlay.h"

namespace {

struct Shape {
  int width, height;
  bool preview = false;
  double scale = 1;  // the desktop's
};

std::string NameOf(const Shape& shape, const char* what) {
  std::string name = std::string(what) + "_" + std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                     (shape.preview ? "_preview" : "");
  if (shape.scale != 1) name += "_scale" + std::to_string(static_cast<int>(shape.scale * 100));
  return name;
}

class WindowShapeTest : public OffscreenSceneTest {
 protected:
  void SetUp() override {
    OffscreenSceneTest::SetUp();
    time_t t = 0;
    ASSERT_TRUE(ParseUtcTimestamp("2026-12-15T10:00:00Z", &t));
    FixClock(t);
  }
  static Picture Render(const Shape& shape, int frames) {
    RestartScene();
    OffscreenOptions options;
    options.width = shape.width;
    options.height = shape.height;
    options.preview = shape.preview;
    options.scale = shape.scale;
    std::string error;
    EXPECT_TRUE(OpenOffscreenHost(options, &error)) << error;
    EXPECT_TRUE(RunOffscreenFrames(frames, &error)) << error;
    Picture picture{shape.width, shape.height, {}};
    EXPECT_TRUE(ReadOffscreenImage(&picture.rgba));
    return picture;
  }
};

const Shape kShapes[] = {{320, 240, true}, {320, 240},  {400, 300},   {640, 480},  {800, 600},
                         {600, 600},       {1024, 576}, {1024, 768}, {1280, 720}, {1280, 1024},
                         {1920, 1080},     {2560, 720}, {480, 800}};

TEST_F(WindowShapeTest, TheGlobeIsRoundAndCentredInEveryShape) {
  Store("ShowStar", 0);
  Store("ShowText", 0);
  Store("ShowDayNight", 0);
  for (const Shape& shape : kShapes) {
    const Picture picture = Render(shape, 1);
    ExpectRoundAndCentred(picture, {0, 0, shape.width, shape.height}, NameOf(shape, "globe"));
    CloseOffscreenHost();
  }
}

// Screens of scaled desktops: 4:3 at 150 %, a laptop and a 4K screen at 200 %,
// and a 4K screen drawn at 150 %.
const Shape kScaledShapes[] = {{1024, 768, false, 1.5}, {1280, 800, false, 2}, {3840, 2160, false, 2},
                               {3840, 2160, false, 1.5}, {600, 600, false, 2}};

// Every string shown lies inside the picture, clear of every other and of the
// globe, where it could not be read; the clock lies under the date. Where the panel fits as designed (1024 of the
// desktop's pixels wide and more), nothing is left out.
TEST_F(WindowShapeTest, ThePanelNeverOverprintsAndKeepsToThePicture) {
  std::vector<Shape> shapes;
  for (const Shape& shape : kShapes) {
    if (!shape.preview) shapes.push_back(shape);
  }
  shapes.insert(shapes.end(), std::begin(kScaledShapes), std::end(kScaledShapes));
  for (const unsigned char language : {0, 1}) {
    Store("Language", language);
    for (const Shape& shape : shapes) {
      const std::string what = NameOf(shape, language == 0 ? "panel_en" : "panel_ru");
      // Past the 50th frame the maker caption shows too.
      const Picture picture = Render(shape, language == 0 ? 75 : 1);
      KeepScreenshot(picture, what);

      PanelTexts texts;
      FillPanelTexts(skyReport, sceneState.location, sceneState.locationDefaulted, texts);
      BeginTextLayer(sceneState.fonts);
      const std::vector<PanelString> strings = LayOutInfoPanel(sceneState, texts, CurrentTime());
      const double u = sceneState.pixelUnit;
      const GlobeOutline globe = GlobeOutlineOf(sceneState);
      std::vector<TextBox> shown;
      int left = 0;
      for (const PanelString& s : strings) {
        if (!s.shown) {
          ++left;
          continue;
        }
        const TextBox box{s.x / u, s.y / u, s.x / u + s.width, s.y / u + s.height};
        EXPECT_GE(box.left, -0.01) << what << ": " << s.utf8;
        EXPECT_GE(box.bottom, -0.01) << what << ": " << s.utf8;
        EXPECT_LE(box.right, shape.width + 0.01) << what << ": " << s.utf8;
        EXPECT_LE(box.top, shape.height + 0.01) << what << ": " << s.utf8;
        EXPECT_FALSE(DiscMeetsBox(globe.centreX, globe.centreY, globe.radius, box))
            << what << ": \"" << s.utf8 << "\" lies over the globe";
        for (const TextBox& other : shown) {
          const bool overlap = box.left < other.right - 0.01 && other.left < box.right - 0.01 &&
                               box.bottom < other.top - 0.01 && other.bottom < box.top - 0.01;
          EXPECT_FALSE(overlap) << what << ": \"" << s.utf8 << "\" overprints another string";
        }
        shown.push_back(box);
      }
      // The first two strings are the clock and the date: always shown, the
      // clock wholly under the date's line.
      ASSERT_GE(strings.size(), 2u);
      EXPECT_TRUE(strings[0].shown && strings[1].shown) << what;
      EXPECT_LE(strings[0].y + strings[0].height * u, strings[1].y + 1e-9) << what;
      if (shape.width >= 1024 * shape.scale) {
        EXPECT_EQ(left, 0) << what;
      }
      CloseOffscreenHost();
    }
  }
}

// The text lies in front of everything: a star under a glyph changes none of
// its pixels, and no star shines between the strokes of the letters.
TEST_F(WindowShapeTest, StarsStayBehindAndOutOfTheText) {
  const Shape shape{1280, 720};
  Store("ShowStar", 0);
  const Picture plain = Render(shape, 2);
  Store("ShowStar", 1);
  RestartScene();
  OffscreenOptions options;
  options.width = shape.width;
  options.height = shape.height;
  std::string error;
  CloseOffscreenHost();
  ASSERT_TRUE(OpenOffscreenHost(options, &error)) << error;
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  // Every star and the flare on the line of "Your coordinates:", top left.
  for (int i = 0; i < STAR_COUNT + FLARE_COUNT; ++i) {
    sceneState.stars.starX[i] = 2 + (i % 10) * 0.8;
    sceneState.stars.starY[i] = sceneState.sceneHeight - 1.2;
  }
  sceneState.stars.flareSize = 3;
  sceneState.stars.flareAlpha = 1;
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  Picture starry{shape.width, shape.height, {}};
  ASSERT_TRUE(ReadOffscreenImage(&starry.rgba));
  KeepScreenshot(starry, "stars_under_text");

  // The title's box: 16-pixel cells at the top, from x = 10 to its end.
  int glyph = 0, changed = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 10; x < 120; ++x) {
      const unsigned char* a = plain.At(x, y);
      const unsigned char* b = starry.At(x, y);
      if (a[0] + a[1] + a[2] > 200) ++glyph;
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 3) ++changed;
    }
  }
  EXPECT_GT(glyph, 100);
  EXPECT_EQ(changed, 0);
}

// A star beside a string keeps clear of it: stars and the flare put a few
// pixels right of every string, below it and in the gaps between a label and
// its value change no pixel of a string's box or of the margin around it,
// while stars out in the open sky still shine.
TEST_F(WindowShapeTest, NoStarComesNearTheText) {
  for (const Shape& shape : {Shape{1280, 720}, Shape{2560, 1440}, Shape{2560, 1440, false, 2}}) {
    const std::string what = NameOf(shape, "stars_beside_text");
    Store("ShowStar", 0);
    const Picture plain = Render(shape, 2);
    const std::vector<TextBox> boxes = sceneState.fonts.shownBoxes;
    ASSERT_GT(boxes.size(), 10u) << what;
    CloseOffscreenHost();

    Store("ShowStar", 1);
    Render(shape, 1);
    const double u = sceneState.pixelUnit;
    StarField& stars = sceneState.stars;
    for (int i = 0; i < STAR_COUNT + FLARE_COUNT; ++i) {
      const TextBox& box = boxes[i % boxes.size()];
      const double middle = (box.bottom + box.top) / 2;
      const double beside = 1 + i % 6;  // pixels
      switch (i % 4) {
        case 0:  // right of it
          stars.starX[i] = (box.right + beside) * u;
          stars.starY[i] = middle * u;
          break;
        case 1:  // under it
          stars.starX[i] = (box.left + box.right) / 2 * u;
          stars.starY[i] = (box.bottom - beside) * u;
          break;
        case 2:  // left of it, where a label ends before its value
          stars.starX[i] = (box.left - beside) * u;
          stars.starY[i] = middle * u;
          break;
        default:  // in the open sky between the panel and the globe
          stars.starX[i] = sceneState.sceneWidth * (0.25 + 0.001 * i);
          stars.starY[i] = sceneState.sceneHeight * 0.5;
      }
    }
    stars.flareSize = 2 * 6.0;
    stars.flareAlpha = 1;
    std::string error;
    ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
    Picture starry{shape.width, shape.height, {}};
    ASSERT_TRUE(ReadOffscreenImage(&starry.rgba));
    KeepScreenshot(starry, what);

    const auto changed = [&](int x, int yFromBottom) {
      const int y = shape.height - 1 - yFromBottom;
      const unsigned char* a = plain.At(x, y);
      const unsigned char* b = starry.At(x, y);
      return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 3;
    };
    const double margin = STAR_CLEARANCE_PIXELS * shape.scale;
    int nearText = 0;
    for (const TextBox& box : boxes) {
      for (int y = std::max(0, static_cast<int>(box.bottom - margin));
           y < std::min(shape.height, static_cast<int>(box.top + margin)); ++y) {
        for (int x = std::max(0, static_cast<int>(box.left - margin));
             x < std::min(shape.width, static_cast<int>(box.right + margin)); ++x) {
          if (changed(x, y)) ++nearText;
        }
      }
    }
    EXPECT_EQ(nearText, 0) << what;
    int inTheSky = 0;
    const int skyY = shape.height / 2, skyX = static_cast<int>(shape.width * 0.25);
    for (int y = skyY - 20; y < skyY + 20; ++y) {
      for (int x = skyX - 20; x < skyX + 60; ++x) {
        if (changed(x, y)) ++inTheSky;
      }
    }
    EXPECT_GT(inTheSky, 20) << what;
    CloseOffscreenHost();
  }
}

// The stars' cores are compiled in their places: a star that moves (the field
// stretches with the drawing area) takes its core along and leaves no pixel
// behind.
TEST_F(WindowShapeTest, AMovedStarLeavesNothingBehind) {
  Store("ShowText", 0);
  Store("ShowClouds", 0);
  const Shape shape{1280, 720};
  RestartScene();
  std::string error;
  ASSERT_TRUE(OpenOffscreenHost({.width = shape.width, .height = shape.height}, &error)) << error;
  ASSERT_TRUE(RunOffscreenFrames(0, &error)) << error;  // the start-up alone
  StarField& stars = sceneState.stars;
  // One large star that does not twinkle, in the open sky left of the globe;
  // the others and the flare off the picture.
  for (int i = 1; i < STAR_COUNT + FLARE_COUNT; ++i) stars.starX[i] = -50;
  stars.starSize[0] = 1;
  stars.starBase[0] = 1;
  const double u = sceneState.pixelUnit;
  // Pixels unlike the sky within a scene unit of (x, y).
  const auto lit = [&](const Picture& picture, double x, double y) {
    int count = 0;
    for (int py = static_cast<int>((y - 1) / u); py <= static_cast<int>((y + 1) / u); ++py) {
      for (int px = static_cast<int>((x - 1) / u); px <= static_cast<int>((x + 1) / u); ++px) {
        const unsigned char* p = picture.At(px, shape.height - 1 - py);
        if (std::abs(p[0] - 5) + std::abs(p[1] - 10) + std::abs(p[2] - 30) > 3) ++count;
      }
    }
    return count;
  };
  const auto draw = [&](double x, double y) {
    stars.starX[0] = x;
    stars.starY[0] = y;
    EXPECT_TRUE(RunOffscreenFrames(1, &error)) << error;
    Picture picture{shape.width, shape.height, {}};
    EXPECT_TRUE(ReadOffscreenImage(&picture.rgba));
    return picture;
  };
  const Picture before = draw(15, 10);
  const Picture after = draw(30, 12);
  EXPECT_GT(lit(before, 15, 10), 10);
  EXPECT_EQ(lit(after, 15, 10), 0);
  EXPECT_GT(lit(after, 30, 12), 10);
}

// Each pass sets the state it relies on: the first frame's text looks like
// every later frame's.
TEST_F(WindowShapeTest, TheFirstFramesTextLooksLikeTheNext) {
  Store("ShowStar", 0);
  const Shape shape{1280, 720};
  const Picture first = Render(shape, 1);
  std::string error;
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  Picture second{shape.width, shape.height, {}};
  ASSERT_TRUE(ReadOffscreenImage(&second.rgba));
  int differing = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 300; ++x) {
      const unsigned char* a = first.At(x, y);
      const unsigned char* b = second.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 3) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// So do the stars: no star takes a light or a normal that the GL's defaults
// or the previous frame left behind, which once lit the first star of the
// first frame white.
TEST_F(WindowShapeTest, TheFirstFramesStarsLookLikeTheNext) {
  Store("ShowText", 0);
  Store("ShowClouds", 0);  // they drift from frame to frame
  const Shape shape{1280, 720};
  RestartScene();
  std::string error;
  ASSERT_TRUE(OpenOffscreenHost({.width = shape.width, .height = shape.height}, &error)) << error;
  ASSERT_TRUE(RunOffscreenFrames(0, &error)) << error;  // the start-up alone
  // Stars that do not twinkle.
  for (double& base : sceneState.stars.starBase) base = 1;
  Picture frames[2] = {{shape.width, shape.height, {}}, {shape.width, shape.height, {}}};
  for (Picture& frame : frames) {
    ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
    ASSERT_TRUE(ReadOffscreenImage(&frame.rgba));
  }
  KeepScreenshot(frames[0], "first_frame_stars");
  EXPECT_TRUE(frames[0].rgba == frames[1].rgba);
}

}  // namespace

namespace {

// The preview draws every second frame; the frames between say so, and the
// host then leaves the last picture on screen instead of swapping in a back
// buffer whose content is undefined.
TEST_F(WindowShapeTest, PreviewFramesBetweenDrawnOnesAreNotShown) {
  for (const bool preview : {true, false}) {
    RestartScene();
    OffscreenOptions options;
    options.width = 320;
    options.height = 240;
    options.preview = preview;
    std::string error;
    ASSERT_TRUE(OpenOffscreenHost(options, &error)) << error;
    ASSERT_TRUE(RunOffscreenFrames(0, &error)) << error;
    for (int frame = 0; frame < 6; ++frame) {
      EXPECT_EQ(DrawSceneFrame(), !preview || frame % 2 == 0) << (preview ? "preview" : "full") << " frame " << frame;
    }
    CloseOffscreenHost();
  }
}

}  // namespace
