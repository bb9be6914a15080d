// The spheres' tessellation against the size they are drawn at: the designed
// counts wherever the drawing area is as large as designed for, and below it
// no more than keeps each outline as close to a circle as it is there.
#include <gtest/gtest.h>

#include <cmath>

#include "screensaver/render/sphere_lists.h"

namespace {

// How far, in pixels, a circle drawn as `segments` straight segments strays
// inside its outline when its radius is `radiusPixels`.
double OutlineStrayPixels(double radiusPixels, int segments) {
  return radiusPixels * (1 - std::cos(M_PI / segments));
}

// The scene's slice and stack counts (globe, clouds, rim, preview globe,
// star cores, flare).
constexpr int DESIGNED_COUNTS[] = {256, 128, 64, 32, 16, 4};

TEST(SphereTessellationTest, AreasAsLargeAsDesignedForKeepTheDesignedCounts) {
  for (const int side : {DESIGNED_TESSELLATION_SIDE_PIXELS, 768, 1080, 1440, 2160, 4320}) {
    for (const int designed : DESIGNED_COUNTS) {
      EXPECT_EQ(ScaledTessellation(designed, TessellationShare(side)), designed) << side << " " << designed;
    }
  }
}

// A sphere's radius in pixels grows with the drawing area's smaller side; its
// outline may stray no further at the reduced count than it does at the
// designed count and size, and the count is whole quarters.
TEST(SphereTessellationTest, SmallerAreasGetFewerSegmentsButNoCoarserOutline) {
  const double designedSide = DESIGNED_TESSELLATION_SIDE_PIXELS;
  for (const int side : {1, 96, 150, 240, 300, 480, 600, 719}) {
    for (const int designed : DESIGNED_COUNTS) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", designed " << designed);
      const int count = ScaledTessellation(designed, TessellationShare(side));
      EXPECT_LE(count, designed);
      EXPECT_GE(count, 4);
      EXPECT_EQ(count % 4, 0);
      const double radiusShare = side / designedSide;  // any radius: the stray is proportional to it
      EXPECT_LE(OutlineStrayPixels(radiusShare, count), OutlineStrayPixels(1.0, designed) * (1 + 1e-9));
    }
  }
  // At a 96-pixel square the globe's 256 slices come down to about a third.
  EXPECT_LT(ScaledTessellation(256, TessellationShare(96)), 256 / 2);
}

}  // namespace
