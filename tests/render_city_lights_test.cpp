// The city lights on the offscreen host: the night map added onto the night
// side only, fading in through twilight, dimmed under clouds, and nothing of
// it where the switch is off or an installation has no night map.
// Screenshots are kept in build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_file_bytes.h"
#include "common/settings_store.h"
#include "offscreen_scene_fixture.h"
#include "picture_checks.h"
#include "run_program.h"
#include "screensaver/app/sky_refresh.h"
#include "sun_in_view.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 360;
// Paris, as the city list has it.
constexpr double LATITUDE = 48.8534, LONGITUDE = 2.3488;
// The globe's radius as a share of the picture's smaller side.
constexpr double GLOBE_RADIUS_SHARE = 0.85 * 0.45;
// The lights shine in full from this depth of the Sun below the horizon.
constexpr double FULL_FROM_DEPTH_DEGREES = 12;
// A uniform night map's grey level.
constexpr int UNIFORM_GREY = 128;

// The Sun just set over Western Europe, the terminator across the disc; deep
// night over Europe; dusk over the Americas (seen from Paris, at the edge).
constexpr const char* DUSK_OVER_EUROPE = "2026-12-18T17:30:00Z";
constexpr const char* NIGHT_OVER_EUROPE = "2026-12-18T23:00:00Z";
constexpr const char* POLAR_NIGHT = "2026-12-21T12:00:00Z";

std::vector<unsigned char> UniformNightBmp() {
  constexpr int width = 256, height = 128;
  const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3, UNIFORM_GREY);
  return BmpFileBytes(width, height, pixels);
}

int Brightness(const Picture& picture, int x, int y) {
  const unsigned char* p = picture.At(x, y);
  return p[0] + p[1] + p[2];
}

// A pixel of the globe and the sine of the Sun's height over its horizon;
// pixels near the limb, where the atmosphere rim veils the Earth a little,
// are left out.
struct GlobePixel {
  int x, y;
  double sunHeightSine;
};

std::vector<GlobePixel> GlobePixels(const Direction& sun) {
  const double radius = GLOBE_RADIUS_SHARE * std::min(WIDTH, HEIGHT);
  std::vector<GlobePixel> pixels;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const double dx = (x + 0.5 - WIDTH / 2.0) / radius, dy = (HEIGHT / 2.0 - y - 0.5) / radius;
      const double squared = dx * dx + dy * dy;
      if (squared > 0.8 * 0.8) continue;
      const double dz = std::sqrt(1 - squared);
      pixels.push_back({x, y, dx * sun.x + dy * sun.y + dz * sun.z});
    }
  }
  return pixels;
}

class CityLightsTest : public OffscreenSceneTest {
 protected:
  void SetUp() override {
    OffscreenSceneTest::SetUp();
    // Only the files named here: no installation elsewhere on this machine.
    setenv("XDG_DATA_HOME", (configHome_ + "/no-data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (configHome_ + "/no-system-data").c_str(), 1);
    pictures_ = configHome_ + "/pictures";
    const ProcessResult run =
        RunProgram("velmora-convert-textures", {std::string(VELMORA_SOURCE_DIR) + "/data", pictures_});
    ASSERT_EQ(run.status, 0) << run.err;
    uniformNight_ = configHome_ + "/uniform_night.bmp";
    const std::vector<unsigned char> uniform = UniformNightBmp();
    std::FILE* f = std::fopen(uniformNight_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(uniform.data(), 1, uniform.size(), f);
    std::fclose(f);
    StorePath("textures00", pictures_ + "/earth.bmp");
    StorePath("textures02", pictures_ + "/clouds.bmp");
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Latitude", &LATITUDE, sizeof LATITUDE));
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Longitude", &LONGITUDE, sizeof LONGITUDE));
    Store("ShowStar", 0);
    Store("ShowText", 0);
    Store("ShowClouds", 0);
  }
  static void StorePath(const char* name, const std::string& path) {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, name, path.c_str(), path.size()));
  }
  // A fresh scene at the moment, its first frame.
  static Picture Render(const char* moment) {
    DrawFreshScene(moment, {.width = WIDTH, .height = HEIGHT}, 1);
    Picture picture{WIDTH, HEIGHT, {}};
    EXPECT_TRUE(ReadOffscreenImage(&picture.rgba));
    CloseOffscreenHost();
    return picture;
  }
  // The picture with the lights from `night` on, and the same without them.
  struct Pair {
    Picture without, with;
  };
  Pair RenderBoth(const char* moment, const std::string& night) {
    Store("ShowCityLights", 0);
    Pair pair{Render(moment), {}};
    Store("ShowCityLights", 1);
    StorePath("textures04", night);
    pair.with = Render(moment);
    return pair;
  }
  std::string pictures_, uniformNight_;
};

// With a uniform night map the light added at a pixel is the lights' share
// there: none where the Sun is up, rising through twilight, the whole map's
// grey from FULL_FROM_DEPTH_DEGREES down on.
TEST_F(CityLightsTest, AUniformMapShowsTheLightsGradedFromTheTerminatorToFull) {
  const Pair pair = RenderBoth(DUSK_OVER_EUROPE, uniformNight_);
  KeepScreenshot(pair.with, "city_lights_uniform_dusk");
  const Direction sun = SunInView(skyReport, LATITUDE, LONGITUDE);
  const double fullBelow = -std::sin(FULL_FROM_DEPTH_DEGREES * M_PI / 180);
  // Bands of the Sun's depth across twilight: the mean added light in each.
  constexpr int BANDS = 4;
  double bandSum[BANDS] = {};
  int bandCount[BANDS] = {}, day = 0, dayLit = 0, full = 0, fullRight = 0;
  for (const GlobePixel& p : GlobePixels(sun)) {
    const int added = Brightness(pair.with, p.x, p.y) - Brightness(pair.without, p.x, p.y);
    if (p.sunHeightSine > 0.01) {
      ++day;
      dayLit += added != 0;
    } else if (p.sunHeightSine < fullBelow - 0.07) {
      // Four degrees on, beyond the triangles that still reach into
      // twilight: the light is worked out at their corners.
      ++full;
      // The whole grey, give or take the texture's filtering and rounding.
      fullRight += std::abs(added - 3 * UNIFORM_GREY) <= 6;
    } else if (p.sunHeightSine < -0.005 && p.sunHeightSine > fullBelow + 0.005) {
      const int band = std::min(BANDS - 1, static_cast<int>(p.sunHeightSine / fullBelow * BANDS));
      bandSum[band] += added;
      ++bandCount[band];
    }
  }
  ASSERT_GT(day, 1000);
  ASSERT_GT(full, 1000);
  EXPECT_EQ(dayLit, 0) << "pixels of the day side with lights";
  EXPECT_GE(fullRight, full * 99 / 100) << "of " << full << " pixels of full night";
  for (int band = 0; band < BANDS; ++band) {
    ASSERT_GT(bandCount[band], 50) << band;
    const double mean = bandSum[band] / bandCount[band];
    // The band's share of full, within a fifth of a band.
    EXPECT_NEAR(mean / (3 * UNIFORM_GREY), (band + 0.5) / BANDS, 0.2 / BANDS + 0.05) << "band " << band;
  }
}

// The shipped night map: at night over Europe, at dusk and in the polar
// night, the lights add only where the Sun is down, and the cities show.
TEST_F(CityLightsTest, TheShippedMapLightsTheCitiesOnTheNightSideOnly) {
  struct Case {
    const char* moment;
    const char* name;
    int cityPixelsAtLeast;  // the polar night's cities are few and far north
  };
  for (const Case& c : {Case{NIGHT_OVER_EUROPE, "city_lights_night_europe", 100},
                        Case{DUSK_OVER_EUROPE, "city_lights_dusk_europe", 100},
                        Case{POLAR_NIGHT, "city_lights_polar_night", 10}}) {
    SCOPED_TRACE(c.name);
    const Pair pair = RenderBoth(c.moment, pictures_ + "/night.bmp");
    KeepScreenshot(pair.with, c.name);
    const Direction sun = SunInView(skyReport, LATITUDE, LONGITUDE);
    int dayLit = 0, cityPixels = 0;
    for (const GlobePixel& p : GlobePixels(sun)) {
      const int added = Brightness(pair.with, p.x, p.y) - Brightness(pair.without, p.x, p.y);
      if (p.sunHeightSine > 0.01) dayLit += added != 0;
      cityPixels += added > 100;
    }
    EXPECT_EQ(dayLit, 0) << "pixels of the day side with lights";
    EXPECT_GE(cityPixels, c.cityPixelsAtLeast) << "no cities shine";
  }
}

// Clouds over the lights dim them: where a cloud shows on the night side the
// lights add far less than on a clear night, and where none shows as much.
TEST_F(CityLightsTest, CloudsDimTheLights) {
  Store("ShowClouds", 1);
  const Pair clouded = RenderBoth(NIGHT_OVER_EUROPE, uniformNight_);
  Store("ShowClouds", 0);
  const Pair clear = RenderBoth(NIGHT_OVER_EUROPE, uniformNight_);
  KeepScreenshot(clouded.with, "city_lights_under_clouds");
  const Direction sun = SunInView(skyReport, LATITUDE, LONGITUDE);
  // A cloud shows where it brightens the night side without the lights.
  constexpr int CLOUD_SHOWS = 20;
  long long underCloud = 0, underCloudClear = 0, open = 0, openClear = 0;
  for (const GlobePixel& p : GlobePixels(sun)) {
    if (p.sunHeightSine > -0.3) continue;
    const int cloud = Brightness(clouded.without, p.x, p.y) - Brightness(clear.without, p.x, p.y);
    const int added = Brightness(clouded.with, p.x, p.y) - Brightness(clouded.without, p.x, p.y);
    const int addedClear = Brightness(clear.with, p.x, p.y) - Brightness(clear.without, p.x, p.y);
    if (cloud >= CLOUD_SHOWS) {
      underCloud += added;
      underCloudClear += addedClear;
    } else if (cloud == 0) {
      open += added;
      openClear += addedClear;
    }
  }
  ASSERT_GT(underCloudClear, 0) << "no cloud on the night side";
  ASSERT_GT(openClear, 0) << "no open sky on the night side";
  EXPECT_LT(underCloud, underCloudClear * 7 / 10) << "clouds take less than three tenths of the lights";
  EXPECT_GT(open, openClear * 95 / 100) << "open sky dims the lights";
}

// Nothing changes where the lights are not asked for or cannot be had: the
// switch off (and absent, as in every earlier installation), the day and
// night shading off, or no night map installed.
TEST_F(CityLightsTest, WithoutTheSwitchTheShadingOrTheMapThePictureIsAsBefore) {
  const Picture before = Render(NIGHT_OVER_EUROPE);  // no switch, no night map named
  struct Case {
    const char* what;
    unsigned char lights, dayNight;
    std::string night;
  };
  const Case cases[] = {
      {"switch off", 0, 1, pictures_ + "/night.bmp"},
      {"no night map installed", 1, 1, configHome_ + "/none/night.bmp"},
  };
  for (const Case& c : cases) {
    Store("ShowCityLights", c.lights);
    Store("ShowDayNight", c.dayNight);
    StorePath("textures04", c.night);
    EXPECT_TRUE(Render(NIGHT_OVER_EUROPE).rgba == before.rgba) << c.what;
  }
  Store("ShowCityLights", 0);
  Store("ShowDayNight", 0);
  const Picture evenWithout = Render(NIGHT_OVER_EUROPE);
  Store("ShowCityLights", 1);
  StorePath("textures04", pictures_ + "/night.bmp");
  EXPECT_TRUE(Render(NIGHT_OVER_EUROPE).rgba == evenWithout.rgba) << "day and night shading off";
}

}  // namespace
