// The renderer's arithmetic that needs no GL context: the BMP reader and the
// texel arrays, the generated alpha patterns, the star field and its flare,
// and the cloud drift.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "bmp_file_bytes.h"
#include "screensaver/render/bmp_image.h"
#include "screensaver/render/globe.h"
#include "screensaver/render/stars.h"

namespace {

// Gives a test its own scratch folder and takes it away afterwards. Files made through Write are
// recorded in written_, because the folder can be removed only once it is empty; a file created in
// it by other means would leave it behind.
class BmpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, as mkdtemp replaces the six X's in place with the unique name it made.
    char pattern[] = "/tmp/velmora-bmp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Files go before the folder, since rmdir refuses one that still has entries. A name written
    // twice is listed twice; its second remove fails and does no harm.
    for (const std::string& f : written_) std::remove(f.c_str());
    rmdir(folder_.c_str());
  }
  // Writes the bytes and returns the full path for the readers. Reusing a name replaces the
  // earlier content, which lets a loop of cases share one file.
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = folder_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    written_.push_back(path);
    return path;
  }
  std::string folder_;
  std::vector<std::string> written_;
};

TEST_F(BmpFileTest, ReadsTheInstallersVariant) {
  // 256 x 128, each pixel's bytes (blue, green, red) numbered by position.
  std::vector<unsigned char> pixels(256 * 128 * 3);
  // Neighbouring bytes differ by 7, so a missed colour swap shows: the first pixel is stored as 3,
  // 10, 17 and must come out as 17, 10, 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + 3);
  const std::string path = Write("earth_small.bmp", BmpFileBytes(256, 128, pixels));
  BmpSize size;
  ASSERT_TRUE(ReadBmpHeader(path.c_str(), &size));
  EXPECT_EQ(size.width, 256);
  EXPECT_EQ(size.height, 128);
  std::vector<unsigned char> texels(BmpPixelBytes(size));
  // Asserted before the buffer is handed to the reader, which is told it may fill that many bytes.
  ASSERT_EQ(texels.size(), 256u * 128 * 3);
  ASSERT_EQ(ReadBmpPixels(path.c_str(), texels.data(), texels.size()), pixels.size());
  MakeRgbTexelsInPlace(texels.data(), pixels.size(), size);
  // The file's first pixel row is texel row 0 (t = 0), colours swapped to RGB.
  EXPECT_EQ(texels[0], pixels[2]);
  EXPECT_EQ(texels[1], pixels[1]);
  EXPECT_EQ(texels[2], pixels[0]);
  // The last pixel, bytes 98301 to 98303, shows that the swap runs through to the end of the
  // array.
  const size_t last = 256 * 128 - 1;
  EXPECT_EQ(texels[3 * last], pixels[3 * last + 2]);
  EXPECT_EQ(texels[3 * last + 2], pixels[3 * last]);
}

TEST_F(BmpFileTest, UntrustworthyHeadersAreUnreadable) {
  const struct {
    const char* what;
    int32_t width, height;
  } cases[] = {{"zero width", 0, 128},         {"zero height", 256, 0},         {"negative width", -256, 128},
               {"negative height", 256, -128}, {"absurd width", 100000, 2},     {"absurd height", 2, 1 << 30},
               {"both beyond the limit", BMP_MAX_SIDE + 1, BMP_MAX_SIDE + 1}};
  for (const auto& c : cases) {
    const std::string path = Write("bad.bmp", BmpFileBytes(c.width, c.height, std::vector<unsigned char>(30, 9)));
    // Values no case contains, so a reader that stored a rejected width would be noticed.
    BmpSize size{11, 22};
    EXPECT_FALSE(ReadBmpHeader(path.c_str(), &size)) << c.what;
    EXPECT_EQ(size.width, 11) << c.what;  // the caller's default stays
  }
  BmpSize size;
  EXPECT_FALSE(ReadBmpHeader((folder_ + "/missing.bmp").c_str(), &size));
  // The signature is right, but the file ends after four bytes, well inside the header.
  EXPECT_FALSE(ReadBmpHeader(Write("short.bmp", {'B', 'M', 0, 0}).c_str(), &size));
  unsigned char buffer[16];
  EXPECT_EQ(ReadBmpPixels((folder_ + "/missing.bmp").c_str(), buffer, sizeof buffer), 0u);
}

// Data that does not match the header's size is no error: the reader returns the bytes it got, and
// the conversion takes that count to know where real data ends.
TEST_F(BmpFileTest, ShortAndLongFiles) {
  // 4 x 2 promised, 10 bytes given: three full texels and one started.
  const std::vector<unsigned char> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1};
  const std::string path = Write("short.bmp", BmpFileBytes(4, 2, pixels));
  BmpSize size;
  ASSERT_TRUE(ReadBmpHeader(path.c_str(), &size));
  // The buffer is not zeroed before: what the file did not fill must still
  // come out black.
  std::vector<unsigned char> texels(BmpPixelBytes(size), 0xAA);
  const size_t count = ReadBmpPixels(path.c_str(), texels.data(), texels.size());
  ASSERT_EQ(count, pixels.size());
  MakeRgbTexelsInPlace(texels.data(), count, size);
  // The tenth byte, 1, is the blue of the fourth pixel. Swapped, it lands at index 11, with the
  // red and green that never arrived set to 0.
  EXPECT_EQ(std::vector<unsigned char>(texels.begin(), texels.begin() + 12),
            (std::vector<unsigned char>{30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 1}));
  for (size_t i = 12; i < texels.size(); ++i) EXPECT_EQ(texels[i], 0) << i;  // no data: black

  // Longer data is cut at width x height texels.
  const std::string longPath = Write("long.bmp", BmpFileBytes(2, 1, std::vector<unsigned char>(500, 77)));
  ASSERT_TRUE(ReadBmpHeader(longPath.c_str(), &size));
  EXPECT_EQ(BmpPixelBytes(size), 2u * 1 * 3);
  // One guard byte past the 6 that the reader may fill; it must keep its 0xAA although the file
  // holds 500 bytes of data.
  texels.assign(BmpPixelBytes(size) + 1, 0xAA);
  EXPECT_EQ(ReadBmpPixels(longPath.c_str(), texels.data(), BmpPixelBytes(size)), 6u);
  EXPECT_EQ(texels.back(), 0xAA) << "beyond the pixel bytes";
}

// Three pixels, the last begun but cut short after its first byte, and a
// fourth never read: each texel is its pixel's first byte, the unread one
// clear whatever the buffer held.
TEST(TexelArrays, CloudsTakeTheirOpacityFromTheFirstByteInPlace) {
  // Three bytes shrink to one within the same buffer, so texel 3 lies where the second pixel's 7
  // was stored. It must be cleared after that 7 has moved to index 1.
  std::vector<unsigned char> pixels = {200, 10, 10, 7, 20, 20, 99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  MakeAlphaTexelsInPlace(pixels.data(), 7, BmpSize{4, 1});
  EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4),
            (std::vector<unsigned char>{200, 7, 99, 0}));
}

TEST(AlphaPatterns, RimAndGlowRows) {
  unsigned char rim[RIM_HEIGHT];
  MakeRimAlpha(rim);
  // Two ridges of height 50, mirrored about row 256: rows 205 and 307 are both 51 away from it,
  // rows 154 and 358 both 102 away and already clear.
  const int rows[][2] = {{154, 0}, {155, 1}, {204, 50}, {205, 50}, {256, 0}, {307, 50}, {308, 50}, {358, 0}, {0, 0}};
  for (const auto& r : rows) EXPECT_EQ(rim[r[0]], r[1]) << "row " << r[0];
  for (int i = 0; i < 155; ++i) EXPECT_EQ(rim[i], 0) << i;

  unsigned char glow[GLOW_HEIGHT];
  MakeGlowAlpha(glow);
  // Twice the distance from row 8: row 0 gives 16, row 8 gives 0, row 15 gives 14.
  const unsigned char expected[GLOW_HEIGHT] = {16, 14, 12, 10, 8, 6, 4, 2, 0, 2, 4, 6, 8, 10, 12, 14};
  for (int i = 0; i < GLOW_HEIGHT; ++i) EXPECT_EQ(glow[i], expected[i]) << i;

  const std::vector<unsigned char> texels = RowAlphaTexels(rim, RIM_WIDTH, RIM_HEIGHT, 255, 255, 215);
  // Four bytes a texel, alpha last. Column 5 stands for any column, as a row's alpha is repeated
  // across its width.
  EXPECT_EQ(texels[(307 * RIM_WIDTH + 5) * 4 + 3], 50);
  EXPECT_EQ(texels[(307 * RIM_WIDTH + 5) * 4 + 2], 215);
}

TEST(StarField, BuiltOnTheGridWithinRanges) {
  StarField field;
  SceneRandom random{12345};
  BuildStarField(field, random, 125, 70.3125);
  std::set<double> angles;
  for (int i = 0; i < STAR_COUNT; ++i) {
    EXPECT_GE(field.starX[i], 0);
    EXPECT_LT(field.starX[i], 125);
    // The small addition keeps a product such as 41.9999999999 from leaving a remainder near 1
    // instead of near 0.
    EXPECT_NEAR(std::fmod(field.starX[i] / 125 * 1000 + 1e-9, 1.0), 0, 1e-6);  // on the 1/1000 grid
    EXPECT_GE(field.starSize[i], 0.2);
    EXPECT_LE(field.starSize[i], 0.9992);
    EXPECT_LE(field.starBase[i], 0.3996);
    EXPECT_LE(field.starPhase[i], 9.99);
    EXPECT_EQ(field.starBrightness[i], 1);
    angles.insert(field.starAngle[i]);
  }
  // Comparing whole sets demands both that no other angle occurs and that each of the four turns
  // up at least once with this seed.
  EXPECT_EQ(angles, (std::set<double>{-90, -45, 0, 45}));
  // The flare shares the stars' position arrays, in the slot right after the last star.
  EXPECT_EQ(field.starX[STAR_COUNT], 20);
  EXPECT_EQ(field.starY[STAR_COUNT], 30);
}

TEST(StarField, FlareShowsSwellsAndMovesOnlyBetweenShowingsAndIsGoneBetweenThem) {
  StarField field;
  SceneRandom random{7};
  BuildStarField(field, random, 125, 70);
  const double firstX = field.starX[0], firstY = field.starY[0];
  int ticks = 0;
  // Invisible while the clock is negative.
  while (field.flareTime + FLARE_TIME_STEP < 0) {
    AdvanceStarAnimation(field, random, 125, 70);
    ++ticks;
    EXPECT_EQ(field.flareAlpha, 0);
  }
  EXPECT_EQ(ticks, 13);  // the first showing opens about 13 ticks after start

  double largest = 0;
  int moves = 0;
  double x = field.starX[STAR_COUNT], y = field.starY[STAR_COUNT];
  // Long enough for three changes of place, one in each gap between showings.
  for (int tick = 0; tick < 3 * 534; ++tick) {
    AdvanceStarAnimation(field, random, 125, 70);
    const double c = std::fmod(field.flareTime, FLARE_PERIOD);
    const bool showing = c >= 0 && c <= FLARE_SHOWING;
    // The position is compared after each tick and then remembered, so one jump counts as one
    // move.
    if (field.starX[STAR_COUNT] != x || field.starY[STAR_COUNT] != y) {
      EXPECT_FALSE(showing) << "the flare moved during a showing, tick " << tick;
      ++moves;
      x = field.starX[STAR_COUNT];
      y = field.starY[STAR_COUNT];
    }
    if (showing) {
      largest = std::max(largest, field.flareSize);
      // The size swells from 0 at c = 0 to 6 + 6 = 12 at c = 1 and shrinks back to 0 at c = 2.
      EXPECT_NEAR(field.flareSize, 6 - 6 * std::cos(c * PI_SINGLE), 1e-12);
    } else {
      EXPECT_EQ(field.flareAlpha, 0) << "a flare left to draw between showings, tick " << tick;
    }
    for (int i = 0; i < STAR_COUNT; ++i) {
      EXPECT_GE(field.starBrightness[i], field.starBase[i] - 1e-12);
      EXPECT_LE(field.starBrightness[i], 1 + 1e-12);
    }
  }
  EXPECT_EQ(moves, 3);
  // Ticks need not land exactly on c = 1, hence the wider tolerance.
  EXPECT_NEAR(largest, 12, 0.01);
  // The first star stays where it was built.
  EXPECT_EQ(field.starX[0], firstX);
  EXPECT_EQ(field.starY[0], firstY);
}

TEST(StarField, FullFlareAtTheMiddleOfAShowing) {
  StarField field;
  SceneRandom random{1};
  // One step short of 1, so the single advance lands on the peak, where the cosine is -1. No field
  // is built first, as the flare's size and alpha follow from its clock.
  field.flareTime = 1 - FLARE_TIME_STEP;
  AdvanceStarAnimation(field, random, 125, 70);
  EXPECT_NEAR(field.flareSize, 12, 1e-9);
  EXPECT_NEAR(field.flareAlpha, 1, 1e-9);
}

TEST(StarField, RayReachOfASmallStar) {
  // At size 0.2 the reaches are plain shares of the size: 0.8 and 1 for the cross, a half for the
  // diagonal and turned rays, a tenth for the core. The preview doubles the last two, to 0.2 and
  // 0.04, and drops firstCrosses.
  const StarGeometry g = StarGeometryFor(0.2, false);
  EXPECT_TRUE(g.firstCrosses);
  EXPECT_NEAR(g.crossX, 0.16, 1e-12);
  EXPECT_NEAR(g.crossY, 0.2, 1e-12);
  EXPECT_NEAR(g.diagonal, 0.1, 1e-12);
  EXPECT_NEAR(g.turned, 0.1, 1e-12);
  EXPECT_NEAR(g.coreRadius, 0.02, 1e-12);
  const StarGeometry preview = StarGeometryFor(0.2, true);
  EXPECT_FALSE(preview.firstCrosses);
  EXPECT_NEAR(preview.turned, 0.2, 1e-12);
  EXPECT_NEAR(preview.coreRadius, 0.04, 1e-12);
}

TEST(CloudDrift, StartsFromTheLocalCalendarAndThenOnlyAdvances) {
  // The drift starts from local time, so the zone is pinned; tzset makes the C library take up the
  // change.
  setenv("TZ", "UTC", 1);
  tzset();
  CloudDrift drift;
  SceneRandom random{99};
  // 2026-12-15 10:20 UTC, a Tuesday, day 348 of the year counted from 0.
  const time_t moment = 1797330000;
  AdvanceCloudDrift(drift, random, moment);
  for (double speed : {drift.speedX, drift.speedY, drift.speedZ}) {
    EXPECT_GE(speed, 0.01);
    EXPECT_LE(speed, 0.02);
  }
  // The first call seeds from the calendar and already adds one step of speed: hour 10 plus day 15
  // for x, day of the year 348 plus minute 20 for y, weekday 2 for z.
  EXPECT_DOUBLE_EQ(drift.driftX, 10 + 15 + drift.speedX);
  EXPECT_DOUBLE_EQ(drift.driftY, 348 + 20 + drift.speedY);
  EXPECT_DOUBLE_EQ(drift.driftZ, 2 + drift.speedZ);
  const CloudDrift before = drift;
  // An hour later on the clock, yet x grows by its speed alone; seeding again would have added a
  // further 1 for the hour.
  AdvanceCloudDrift(drift, random, moment + 3600);
  EXPECT_DOUBLE_EQ(drift.driftX, before.driftX + before.speedX);
  EXPECT_EQ(drift.speedY, before.speedY);
  // The zone belongs to the whole process, so the pinned one is dropped before other tests run.
  unsetenv("TZ");
  tzset();
}

}  // namespace
