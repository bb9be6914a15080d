// The scene rendered on the offscreen host and checked on its pixels: where
// the lit side faces, how the map is turned, what the switches, a missing
// texture and preview change. Small images keep software GL quick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_file_bytes.h"
#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "offscreen_scene_fixture.h"
#include "screensaver/app/scene.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 180;
// The globe's radius in pixels: 0.85 x 0.45 of the smaller extent.
constexpr double GLOBE_RADIUS_PX = 0.85 * 0.45 * HEIGHT;
constexpr double RIM_RADIUS_PX = 0.85 * 0.465 * HEIGHT;

struct Rgb {
  int r, g, b;
  int Sum() const { return r + g + b; }
};

struct Image {
  std::vector<unsigned char> rgba;  // rows top-down
  Rgb At(double x, double y) const {
    const size_t i = (static_cast<size_t>(std::lround(y)) * WIDTH + static_cast<size_t>(std::lround(x))) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // A point on the globe's face at (dx, dy) radii from its centre, y up.
  Rgb OnGlobe(double dx, double dy) const {
    return At(WIDTH / 2.0 + dx * GLOBE_RADIUS_PX, HEIGHT / 2.0 - dy * GLOBE_RADIUS_PX);
  }
};

// An equirectangular map whose colour tells where it is: red grows eastward,
// green northward; blue marks the equator and the Greenwich meridian.
std::vector<unsigned char> CoordinateMapBmp(int width, int height) {
  std::vector<unsigned char> pixels;
  pixels.reserve(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {  // bottom row first: the south pole
    const double latitude = -90 + (row + 0.5) * 180.0 / height;
    for (int column = 0; column < width; ++column) {
      const double longitude = -180 + (column + 0.5) * 360.0 / width;
      const bool marked = std::fabs(longitude) < 4 || std::fabs(latitude) < 4;
      pixels.push_back(marked ? 255 : 0);                                            // blue
      pixels.push_back(static_cast<unsigned char>((latitude + 90) / 180 * 255));     // green
      pixels.push_back(static_cast<unsigned char>((longitude + 180) / 360 * 255));  // red
    }
  }
  return BmpFileBytes(width, height, pixels);
}

class RenderTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
    mapPath_ = configHome_ + "/map.bmp";
    const std::vector<unsigned char> map = CoordinateMapBmp(256, 128);
    std::FILE* f = std::fopen(mapPath_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(map.data(), 1, map.size(), f);
    std::fclose(f);
    setenv("TZ", "UTC", 1);
    tzset();
    // The panel's text would cover much of so small a picture.
    StoreSwitch("ShowText", false);
  }
  void TearDown() override {
    CloseOffscreenHost();
    ReleaseClock();
    ConfigHomeTest::TearDown();
  }
  static void StoreDouble(const char* name, double value) {
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, sizeof value));
  }
  static void StoreSwitch(const char* name, bool on) {
    const unsigned char value = on ? 1 : 0;
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, 1));
  }
  void StoreObserver(double latitude, double longitude) {
    StoreDouble("Latitude", latitude);
    StoreDouble("Longitude", longitude);
  }
  void StoreEarthMap() {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, "textures00", mapPath_.c_str(), mapPath_.size()));
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, "textures01", mapPath_.c_str(), mapPath_.size()));
  }
  // Starts a fresh scene at the moment and draws `frames` frames.
  Image Render(const char* moment, int frames, bool preview = false) {
    SetHostProgram({ProvideSceneConfig, nullptr});
    DrawFreshScene(moment, {.width = WIDTH, .height = HEIGHT, .preview = preview}, frames);
    return Read();
  }
  static Image Read() {
    Image image;
    EXPECT_TRUE(ReadOffscreenImage(&image.rgba));
    EXPECT_EQ(image.rgba.size(), static_cast<size_t>(WIDTH) * HEIGHT * 4);
    return image;
  }
  std::string mapPath_;
};

// The Sun stands near 0 N 0 E at 12:07 UT on the equinox day of 2026.
constexpr char SUN_OVER_GREENWICH[] = "2026-03-20T12:07:00Z";
constexpr char TWO_AND_A_HALF_HOURS_LATER[] = "2026-03-20T14:37:00Z";

TEST_F(RenderTest, LitSideFacesTheSunAndMovesWestWithTheHours) {
  StoreObserver(0, 0);
  StoreSwitch("ShowClouds", false);
  StoreSwitch("ShowStar", false);
  // No Earth texture: a white lit sphere shows the light alone.
  const Image noon = Render(SUN_OVER_GREENWICH, 1);
  const int centre = noon.OnGlobe(0, 0).Sum();
  const int left = noon.OnGlobe(-0.8, 0).Sum(), right = noon.OnGlobe(0.8, 0).Sum();
  EXPECT_GT(centre, 600);
  EXPECT_NEAR(left, right, 60);
  EXPECT_GT(left, 400);

  // The Sun now stands 37.5 degrees west: the viewer's left is lit, the
  // right edge is in the night.
  CloseOffscreenHost();
  const Image later = Render(TWO_AND_A_HALF_HOURS_LATER, 1);
  EXPECT_GT(later.OnGlobe(-0.8, 0).Sum(), 500);
  EXPECT_LT(later.OnGlobe(0.95, 0).Sum(), 200);
  EXPECT_GT(later.OnGlobe(-0.8, 0).Sum(), later.OnGlobe(0.8, 0).Sum() + 200);
}

TEST_F(RenderTest, MapIsTurnedToTheObserverWithNorthUp) {
  StoreEarthMap();
  StoreSwitch("ShowDayNight", false);  // even light: the map's own colours
  StoreSwitch("ShowClouds", false);
  StoreSwitch("ShowStar", false);
  StoreObserver(0, 0);
  const Image greenwich = Render(SUN_OVER_GREENWICH, 1);
  const Rgb centre = greenwich.OnGlobe(0, 0);
  EXPECT_GT(centre.b, 200);  // the equator and Greenwich marks cross there
  EXPECT_NEAR(centre.r, 127, 25);
  EXPECT_NEAR(centre.g, 127, 25);
  EXPECT_GT(greenwich.OnGlobe(0.5, 0.3).r, greenwich.OnGlobe(-0.5, 0.3).r + 40);  // east to the right
  EXPECT_GT(greenwich.OnGlobe(0.3, 0.5).g, greenwich.OnGlobe(0.3, -0.5).g + 40);  // north up

  CloseOffscreenHost();
  StoreObserver(90, 0);
  const Image pole = Render(SUN_OVER_GREENWICH, 1);
  EXPECT_GT(pole.OnGlobe(0, 0).g, 230);  // the north pole in the middle of the disc
  EXPECT_LT(pole.OnGlobe(0, -0.97).g, 170);  // toward the equator at the bottom edge
}

// A map whose sides are powers of two is sampled at its own size, without a
// mipmap chain that linear filtering never reads; any other size is rescaled
// by the mipmap builder, as it always was, and drawn all the same.
TEST_F(RenderTest, MapsOfEverySizeAreDrawnAndOnlyRescaledOnesBuildMipmaps) {
  StoreEarthMap();
  StoreSwitch("ShowDayNight", false);
  StoreSwitch("ShowClouds", false);
  StoreSwitch("ShowStar", false);
  StoreObserver(0, 0);
  struct Case {
    int width, height;
    bool chain;
  };
  for (const Case& c : {Case{256, 128, false}, Case{300, 150, true}}) {
    const std::vector<unsigned char> map = CoordinateMapBmp(c.width, c.height);
    std::FILE* f = std::fopen(mapPath_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(map.data(), 1, map.size(), f);
    std::fclose(f);
    const Image image = Render(SUN_OVER_GREENWICH, 1);
    EXPECT_GT(image.OnGlobe(0, 0).b, 200) << c.width;
    EXPECT_GT(image.OnGlobe(0.5, 0.3).r, image.OnGlobe(-0.5, 0.3).r + 40) << c.width;
    glBindTexture(GL_TEXTURE_2D, sceneState.textures.earthTexture);
    GLint levelOneWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    EXPECT_EQ(levelOneWidth > 0, c.chain) << c.width << "x" << c.height;
    CloseOffscreenHost();
  }
}

TEST_F(RenderTest, DayAndNightOffLightsTheGlobeEvenly) {
  StoreObserver(0, 0);
  StoreSwitch("ShowDayNight", false);
  StoreSwitch("ShowClouds", false);
  StoreSwitch("ShowStar", false);
  const Image later = Render(TWO_AND_A_HALF_HOURS_LATER, 1);
  EXPECT_NEAR(later.OnGlobe(-0.8, 0).Sum(), later.OnGlobe(0.8, 0).Sum(), 30);
  EXPECT_GT(later.OnGlobe(0.8, 0).Sum(), 600);  // no night side
}

TEST_F(RenderTest, CloudsDriftOnlyWhenShown) {
  StoreObserver(0, 0);
  StoreSwitch("ShowStar", false);
  StoreSwitch("ShowClouds", false);
  Render(SUN_OVER_GREENWICH, 2);
  EXPECT_EQ(sceneState.cloudDrift.speedX, 0);
  EXPECT_EQ(sceneState.cloudDrift.driftY, 0);

  CloseOffscreenHost();
  StoreSwitch("ShowClouds", true);
  Render(SUN_OVER_GREENWICH, 2);
  EXPECT_GE(sceneState.cloudDrift.speedX, 0.01);
  EXPECT_NEAR(sceneState.cloudDrift.driftZ, 5 /* a Friday */ + 2 * sceneState.cloudDrift.speedZ, 1e-9);
}

TEST_F(RenderTest, RimSurroundsTheGlobeOutsidePreviewOnly) {
  StoreObserver(0, 0);
  StoreSwitch("ShowStar", false);
  // Just outside the globe, inside the rim sphere: the rim's lit band.
  const double ring = (GLOBE_RADIUS_PX + RIM_RADIUS_PX) / 2 / GLOBE_RADIUS_PX;
  const Image full = Render(SUN_OVER_GREENWICH, 1);
  const Rgb sky = full.At(5, HEIGHT / 2.0);
  EXPECT_GT(full.OnGlobe(-ring, 0).Sum(), sky.Sum() + 30);

  CloseOffscreenHost();
  const Image preview = Render(SUN_OVER_GREENWICH, 1, true);
  EXPECT_NEAR(preview.OnGlobe(-ring, 0).Sum(), sky.Sum(), 6);
}

// Bright pixels of the sky left and right of the globe: the stars.
int StarPixels(const Image& image) {
  int count = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const double dx = x - WIDTH / 2.0, dy = y - HEIGHT / 2.0;
      if (std::sqrt(dx * dx + dy * dy) < RIM_RADIUS_PX + 4) continue;
      if (image.At(x, y).Sum() > 150) ++count;
    }
  }
  return count;
}

TEST_F(RenderTest, PreviewDrawsFewerStarsAndOnlyEvenFrames) {
  StoreObserver(0, 0);
  const Image full = Render(SUN_OVER_GREENWICH, 1);
  CloseOffscreenHost();
  const Image preview = Render(SUN_OVER_GREENWICH, 1, true);
  EXPECT_GT(StarPixels(full), 0);
  EXPECT_LT(StarPixels(preview) * 2, StarPixels(full));

  // Frame 1 draws nothing, so the picture stays; frame 2 shows the stars
  // twinkled on.
  std::string error;
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  EXPECT_EQ(Read().rgba, preview.rgba);
  ASSERT_TRUE(RunOffscreenFrames(1, &error)) << error;
  EXPECT_NE(Read().rgba, preview.rgba);
  EXPECT_EQ(sceneState.frameCounter, 2);
}

TEST_F(RenderTest, StarsSwitchedOffLeaveTheSkyPlain) {
  StoreObserver(0, 0);
  StoreSwitch("ShowStar", false);
  EXPECT_EQ(StarPixels(Render(SUN_OVER_GREENWICH, 1)), 0);
}

}  // namespace
