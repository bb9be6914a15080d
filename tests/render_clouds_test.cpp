// The shipped cloud map on the globe, on the offscreen host. The cloud layer
// drifts and tilts freely, so one of its poles always faces the viewer
// somewhere on the disc: whatever cover the map keeps near its poles is
// spread there into a wide, smooth, bright patch that reads as a glare of the
// Sun. Screenshots are kept in build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bmp_file_bytes.h"
#include "common/settings_store.h"
#include "offscreen_scene_fixture.h"
#include "picture_checks.h"
#include "run_program.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 360;
// The caps measured: cloud-map latitudes poleward of this.
constexpr double CAP_LATITUDE = 62;

// Two moments with a cap of the cloud map in view: the drift starts from the
// local calendar time, and turns the map's south cap toward the viewer in the
// first (over Europe) and its north cap in the second (over the Atlantic).
struct Moment {
  const char* at;
  const char* name;  // of the screenshot kept
};
constexpr Moment kMoments[] = {{"2026-06-21T10:30:00Z", "clouds_june"}, {"2026-12-15T13:00:00Z", "clouds_december"}};

// A cloud map that is solid cover over both caps and clear elsewhere; the
// scene takes a cloud texel's first byte as its opacity.
std::vector<unsigned char> CapsOnlyCloudBmp() {
  constexpr int width = 256, height = 128;
  std::vector<unsigned char> pixels;
  for (int row = 0; row < height; ++row) {
    const double latitude = -90 + (row + 0.5) * 180.0 / height;
    const unsigned char cover = latitude > CAP_LATITUDE || latitude < -CAP_LATITUDE ? 255 : 0;
    for (int column = 0; column < width; ++column) pixels.insert(pixels.end(), {cover, cover, cover});
  }
  return BmpFileBytes(width, height, pixels);
}

int Brightness(const Picture& picture, int x, int y) {
  const unsigned char* p = picture.At(x, y);
  return p[0] + p[1] + p[2];
}

class CloudMapTest : public OffscreenSceneTest {
 protected:
  void SetUp() override {
    OffscreenSceneTest::SetUp();
    const std::string pictures = configHome_ + "/pictures";
    const ProcessResult run =
        RunProgram("velmora-convert-textures", {std::string(VELMORA_SOURCE_DIR) + "/data", pictures});
    ASSERT_EQ(run.status, 0) << run.err;
    shippedClouds_ = pictures + "/clouds.bmp";
    capsClouds_ = configHome_ + "/caps.bmp";
    const std::vector<unsigned char> caps = CapsOnlyCloudBmp();
    std::FILE* f = std::fopen(capsClouds_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(caps.data(), 1, caps.size(), f);
    std::fclose(f);
    StorePath("textures00", pictures + "/earth.bmp");
    Store("ShowStar", 0);
    Store("ShowText", 0);
  }
  static void StorePath(const char* name, const std::string& path) {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, name, path.c_str(), path.size()));
  }
  // A fresh scene at the moment, its first frame; `clouds` empty for none.
  static Picture Render(const char* moment, const std::string& clouds) {
    Store("ShowClouds", clouds.empty() ? 0 : 1);
    if (!clouds.empty()) StorePath("textures02", clouds);
    DrawFreshScene(moment, {.width = WIDTH, .height = HEIGHT}, 1);
    Picture picture{WIDTH, HEIGHT, {}};
    EXPECT_TRUE(ReadOffscreenImage(&picture.rgba));
    CloseOffscreenHost();
    return picture;
  }
  std::string shippedClouds_, capsClouds_;
};

// White cloud over a pixel adds its opacity times what solid white would add
// there, under the same light. So the shipped map's cover over the caps is
// read off three pictures of one moment, whose drift is the same: without
// clouds, with cover on the caps only (which shows where they lie), and with
// the shipped map.
TEST_F(CloudMapTest, ThePolesOfTheCloudMapLayNoGlareOverTheGlobe) {
  for (const Moment& m : kMoments) {
    const Picture bare = Render(m.at, "");
    const Picture caps = Render(m.at, capsClouds_);
    const Picture shipped = Render(m.at, shippedClouds_);
    KeepScreenshot(shipped, m.name);
    // Where solid white adds too little (ice, the brightest desert) the
    // cover cannot be read.
    constexpr int READABLE = 60;
    int capPixels = 0;
    double cover = 0;
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        const int solid = Brightness(caps, x, y) - Brightness(bare, x, y);
        if (solid < READABLE) continue;
        ++capPixels;
        cover += static_cast<double>(Brightness(shipped, x, y) - Brightness(bare, x, y)) / solid;
      }
    }
    // A cap lies well inside the disc at both moments.
    ASSERT_GT(capPixels, WIDTH * HEIGHT / 50) << m.at;
    EXPECT_LT(cover / capPixels, 0.05) << m.at << ": the caps carry this much cover on average";
  }
}

}  // namespace
