// What the window-shape tests measure on a picture, whichever host drew it:
// the lit disc of the globe, and screenshots kept for people to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/png_write.h"

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows from the top down
  const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// The bounding box, in pixels from the top left, of the pixels inside `area`
// that are far brighter than the sky: with the stars, the panel and the
// night side switched off, the globe and nothing else.
struct Disc {
  int left = 0, right = -1, top = 0, bottom = -1;  // inclusive
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right + 1) / 2.0; }
  double CentreY() const { return (top + bottom + 1) / 2.0; }
};

struct Area {
  int x, y, width, height;
};

inline Disc FindLitDisc(const Picture& picture, const Area& area) {
  // Sum of the channels: the sky has 45, the maker caption about 540, the
  // globe lit evenly (and untextured in the tests) about 750.
  constexpr int LIT = 600;
  Disc disc{area.x + area.width, area.x - 1, area.y + area.height, area.y - 1};
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (p[0] + p[1] + p[2] < LIT) continue;
      disc.left = std::min(disc.left, x);
      disc.right = std::max(disc.right, x);
      disc.top = std::min(disc.top, y);
      disc.bottom = std::max(disc.bottom, y);
    }
  }
  return disc;
}

// The globe is round (width and height within 2 %) and centred in the area
// (within 2 pixels), and fills most of the area's smaller side.
inline void ExpectRoundAndCentred(const Picture& picture, const Area& area, const std::string& what) {
  const Disc disc = FindLitDisc(picture, area);
  ASSERT_GT(disc.Width(), 0) << what << ": no globe";
  EXPECT_NEAR(disc.Width(), disc.Height(), 0.02 * std::max(disc.Width(), disc.Height()))
      << what << ": the globe is " << disc.Width() << " x " << disc.Height();
  EXPECT_NEAR(disc.CentreX(), area.x + area.width / 2.0, 2) << what;
  EXPECT_NEAR(disc.CentreY(), area.y + area.height / 2.0, 2) << what;
  EXPECT_GT(disc.Height(), 0.6 * std::min(area.width, area.height)) << what;
}

// The height in pixels of the large clock at the top right of `area`: the
// rows of its white glyphs in the area's right quarter and top quarter, where
// nothing else is white (the date above it is green, the globe stays nearer
// the middle). 0 when there is no clock.
inline int ClockHeight(const Picture& picture, const Area& area) {
  int top = area.y + area.height, bottom = area.y - 1;
  for (int y = area.y; y < area.y + area.height / 4; ++y) {
    for (int x = area.x + area.width * 3 / 4; x < area.x + area.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (p[0] > 150 && std::abs(p[0] - p[1]) < 25 && std::abs(p[1] - p[2]) < 25) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return bottom >= top ? bottom - top + 1 : 0;
}

// Keeps the picture as build/test-artifacts/<name>.png.
inline void KeepScreenshot(const Picture& picture, const std::string& name) {
  const std::filesystem::path folder = VELMORA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  std::string error;
  EXPECT_TRUE(ReplaceWithPng(path, picture.rgba, picture.width, picture.height, &error)) << error;
}
