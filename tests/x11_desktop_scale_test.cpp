// What the X11 desktop's own settings make of the scale: Xft.dpi from the
// root window's resources first, then GDK_SCALE, kept to 1 .. 4.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/x11/desktop_scale.h"

namespace {

TEST(DesktopScale, ReadFromXftDpiElseGdkScale) {
  struct Case {
    const char* resources;
    const char* gdkScale;
    double scale;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1},
      {"", nullptr, 1},
      {"Xft.dpi:\t192\n", nullptr, 2},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", nullptr, 1.5},
      {"Xft.dpi: 120.5\n", nullptr, 120.5 / 96},
      // Loosely bound, as a resource file may have it.
      {"*dpi: 192\n", nullptr, 2},
      // Xft.dpi wins over GDK_SCALE; without it GDK_SCALE's whole factor counts.
      {"Xft.dpi: 144\n", "2", 1.5},
      {"XTerm*faceSize: 11\n", "2", 2},
      {nullptr, "3", 3},
      {nullptr, "1.5", 1},
      // What is not a number counts as absent.
      {"Xft.dpi: lots\n", "2", 2},
      {"Xft.dpi: 192dpi\n", nullptr, 1},
      {nullptr, "two", 1},
      {"Xft.dpi: -192\n", nullptr, 1},
      // Below 96 the desktop is drawn as unscaled; past 400 % at 400 %.
      {"Xft.dpi: 72\n", nullptr, 1},
      {"Xft.dpi: 960\n", nullptr, 4},
      {nullptr, "9", 4},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DesktopScaleFrom(c.resources, c.gdkScale), c.scale)
        << (c.resources ? c.resources : "(no resources)") << " GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)");
  }
}

// A locale whose decimal separator is a comma reads "120.5" all the same.
TEST(DesktopScale, TheNumberIsReadTheSameInEveryLocale) {
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "no ru_RU.UTF-8 locale";
  EXPECT_DOUBLE_EQ(DesktopScaleFrom("Xft.dpi: 120.5\n", nullptr), 120.5 / 96);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
