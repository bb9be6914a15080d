// Time arguments, coordinate transformations, the Sun and Moon series and the
// nutation and sidereal time, against published values and the printed
// examples of the theory. Tolerances are stated beside each case.
#include <gtest/gtest.h>

#include <cmath>

#include "screensaver/astro/moon.h"
#include "screensaver/astro/nutation.h"
#include "screensaver/astro/sun.h"
#include "screensaver/astro/time_scales.h"
#include "calendar_support.h"

namespace {

constexpr double ARCSEC_PER_RAD = 206264.80624709636;

TEST(DaysSinceJ2000, CalendarCases) {
  struct Case {
    const char* what;
    CalendarRecord moment;
    double days;
  } cases[] = {
      {"J2000.0", At(2000, 1, 1, 12), 0.0},
      {"midnight before J2000.0", At(2000, 1, 1, 0), -0.5},
      {"1992 October 13 0h", At(1992, 10, 13), -2636.5},
      {"1987 April 10 0h", At(1987, 4, 10), -4649.5},
      {"2006 June 21 12h", At(2006, 6, 21, 12), 2363.0},
      {"2001 January 1 0h", At(2001, 1, 1), 365.5},
      // Julian date 2299160.5 is 1582 October 15 (Gregorian), one day after
      // October 4 (Julian): the days in between do not exist.
      {"first Gregorian day", At(1582, 10, 15), 2299160.5 - 2451545.0},
      {"last Julian day", At(1582, 10, 4), 2299159.5 - 2451545.0},
      // 1000 January 1 0h is Julian date 2086307.5 in the Julian calendar.
      {"Julian calendar year 1000", At(1000, 1, 1), 2086307.5 - 2451545.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DaysSinceJ2000(c.moment), c.days) << c.what;
}

TEST(DaysSinceJ2000, FieldsOutOfRangeAreLinearCounts) {
  EXPECT_EQ(DaysSinceJ2000(At(2005, 13, 1)), DaysSinceJ2000(At(2006, 1, 1)));
  EXPECT_EQ(DaysSinceJ2000(At(2006, 1, 32)), DaysSinceJ2000(At(2006, 2, 1)));
  EXPECT_EQ(DaysSinceJ2000(At(2006, 3, 1, -3)), DaysSinceJ2000(At(2006, 2, 28, 21)));
  EXPECT_EQ(DaysSinceJ2000(At(2006, 3, 0)), DaysSinceJ2000(At(2006, 2, 28)));
}

TEST(NormalizeDegrees, ReducesIntoZeroTo360) {
  const double cases[][2] = {{0, 0}, {360, 0}, {-30, 330}, {725, 5}, {-720.5, 359.5}, {359.25, 359.25}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NormalizeDegrees(c[0]), c[1]) << c[0];
}

TEST(CoordinateTransforms, HorizontalPlaceOfSimpleDirections) {
  // A body on the equator at hour angle 0, seen from the equator: zenith.
  double a = 100, d = 0;
  EquatorialToHorizontal(a, d, 100, 0);
  EXPECT_NEAR(d, 90, 1e-5);
  // Due south and above the horizon: azimuth 0 (or just below 360).
  a = 100, d = 10;
  EquatorialToHorizontal(a, d, 100, 50);
  EXPECT_NEAR(std::fmod(a + 180, 360) - 180, 0, 1e-5);
  EXPECT_NEAR(d, 50, 1e-5);
  // Six hours past the meridian on the equator, seen from the equator: due west.
  a = 0, d = 0;
  EquatorialToHorizontal(a, d, 90, 0);
  EXPECT_NEAR(a, 90, 1e-5);
  EXPECT_NEAR(d, 0, 1e-5);
}

TEST(CoordinateTransforms, EclipticPointAtNinetyDegreesHasDeclinationEpsilon) {
  double lambda = 90, beta = 0;
  EclipticToEquatorial(lambda, beta, 23.44);
  EXPECT_NEAR(lambda, 90, 1e-5);
  EXPECT_NEAR(beta, 23.44, 1e-5);
}

TEST(CoordinateTransforms, RotationTurnsTheFrame) {
  struct Case {
    char axis;
    double x, y, z;
  } cases[] = {{'z', 0, -1, 0}, {'y', 0, 0, 1}, {'x', 1, 0, 0}, {'q', 0, 0, 0}};
  for (const Case& c : cases) {
    double x = 1, y = 0, z = 0;
    RotateAboutAxis(x, y, z, 90, c.axis);
    // The single-precision pi leaves cos 90 degrees at about -4.4e-8.
    EXPECT_NEAR(x, c.x, 1e-7) << c.axis;
    EXPECT_NEAR(y, c.y, 1e-7) << c.axis;
    EXPECT_NEAR(z, c.z, 1e-7) << c.axis;
  }
  double x = 1, y = 0, z = 0;
  RotateAboutAxis(x, y, z, 90, 'z');
  EXPECT_LT(x, 0);  // the single-precision factor shows
}

TEST(SunSeries, PrintedExamples) {
  EXPECT_NEAR(SunLongitude(0), 280.3777, 0.0001);        // degrees, as printed to 4 places
  EXPECT_NEAR(SunDistance(0), 0.983326, 0.000001);       // AU, 6 places
  EXPECT_NEAR(SunLongitude(-2636.5), 199.9055, 0.0001);  // 1992 October 13
  EXPECT_NEAR(SunDistance(-2636.5), 0.997607, 0.000001);
  EXPECT_NEAR(SunLongitude(2363), 89.9864, 0.0001);  // 2006 June 21 12h
}

TEST(SunSeries, LongitudeNeverNegative) {
  // Around the March equinox the series crosses zero.
  for (double days = 7380; days < 7390; days += 0.05) {
    const double l = SunLongitude(days);
    EXPECT_GE(l, 0) << days;
    EXPECT_LT(l, 360) << days;
  }
}

TEST(MoonSeries, PrintedExamples) {
  EXPECT_NEAR(MoonLongitude(0), 223.3177, 0.0001);  // degrees, 4 places
  EXPECT_NEAR(MoonLatitude(0), 5.1700, 0.0001);
  EXPECT_NEAR(MoonParallax(0), 0.90796, 0.00001);
  EXPECT_NEAR(MoonLongitude(-2820.5), 133.1514, 0.0001);  // 1992 April 12
  EXPECT_NEAR(MoonLatitude(-2820.5), -3.2271, 0.0001);
  EXPECT_NEAR(MoonParallax(-2820.5), 0.99202, 0.00001);
}

TEST(MoonSeries, SouthernLatitudeStaysNegativeAndLongitudeInRange) {
  double lowest = 0;
  for (double days = 0; days < 30; days += 0.25) {
    lowest = std::min(lowest, MoonLatitude(days));
    EXPECT_GE(MoonLongitude(days), 0);
    EXPECT_LT(MoonLongitude(days), 360);
  }
  EXPECT_LT(lowest, -5.0);
  EXPECT_GT(lowest, -5.4);
}

TEST(MoonSeries, MeanLongitudeIsFPlusNode) {
  for (double days : {-40000.0, -2820.5, 0.0, 9000.25}) {
    EXPECT_NEAR(NormalizeDegrees(MoonArgumentOfLatitude(days) + MoonNodeLongitude(days)), MoonMeanLongitude(days), 1e-6);
  }
}

TEST(Nutation, MatchesPublishedIau1980Values) {
  // ERFA's IAU 1980 nutation at 2006-01-01 0h (TT there, UT here; the
  // difference is far below the tolerance): 0.001".
  EXPECT_NEAR(NutationInLongitude(2191.5), -0.9643658353226563966e-5 * ARCSEC_PER_RAD, 0.001);
  EXPECT_NEAR(NutationInObliquity(2191.5), 0.4060051006879713322e-4 * ARCSEC_PER_RAD, 0.001);
  // 1987 April 10 0h: -3.788" and, with the full series, +9.4425" (the often
  // quoted +9.443" comes from a shorter series): 0.001".
  EXPECT_NEAR(NutationInLongitude(-4649.5), -3.788, 0.001);
  EXPECT_NEAR(NutationInObliquity(-4649.5), 9.4425, 0.001);
}

TEST(Nutation, ObliquityAndThe1900Expressions) {
  const double days = -4649.5;
  const double meanObliquity = TrueObliquity(days) - NutationInObliquity(days) / 3600;
  // 23 deg 26' 27.407": 0.001".
  EXPECT_NEAR(meanObliquity * 3600, 23 * 3600 + 26 * 60 + 27.407, 0.001);
  EXPECT_NEAR(NutationInObliquity1900(days), NutationInObliquity(days), 0.02);
  const double meanObliquity1900 = TrueObliquity1900(days) - NutationInObliquity1900(days) / 3600;
  EXPECT_NEAR(meanObliquity1900 * 3600, meanObliquity * 3600, 0.05);
}

TEST(SiderealTime, MeanSiderealTimeMatchesIau1982) {
  // ERFA's IAU 1982 GMST at 2006-01-01 0h UT1: 1.754174981860675096 rad; 1e-9 rad.
  const double seconds = MeanSiderealTimeAtMidnight(2191.5);
  const double radians = std::fmod(seconds, 86400.0) / 86400.0 * 2 * M_PI;
  EXPECT_NEAR(radians, 1.754174981860675096, 1e-9);
}

TEST(SiderealTime, ApparentSiderealTimeOf1987April10) {
  CalendarRecord r = At(1987, 4, 10, 19, 21, 0);
  ComputeSiderealTime(r);
  // 8h 34m 56.85s: 0.01 s.
  EXPECT_NEAR(r.siderealHours * 3600, 8 * 3600 + 34 * 60 + 56.85, 0.01);
  // The two routes split the day differently; they agree to rounding: 1e-8 h.
  EXPECT_NEAR(SiderealTimeFromDays(DaysSinceJ2000(r)), r.siderealHours, 1e-8);
  EXPECT_EQ(r.hour, 19);  // the record's own fields stay as they were
}

TEST(SiderealTime, OutOfRangeFieldsAndNegativeDayCounts) {
  CalendarRecord early = At(2006, 3, 1, -3);
  CalendarRecord late = At(2006, 2, 28, 21);
  ComputeSiderealTime(early);
  ComputeSiderealTime(late);
  // The two expressions of the same instant differ by rounding only: 1e-7 h.
  EXPECT_NEAR(early.siderealHours, late.siderealHours, 1e-7);

  // -10.7 days is 1999 December 21, 19:12 UT.
  CalendarRecord record = At(1999, 12, 21, 19, 12, 0);
  ComputeSiderealTime(record);
  EXPECT_NEAR(SiderealTimeFromDays(-10.7), record.siderealHours, 1e-7);

  for (double days = -40000; days < 40000; days += 1234.567) {
    const double s = SiderealTimeFromDays(days);
    EXPECT_GE(s, 0) << days;
    EXPECT_LT(s, 24) << days;
  }
}

}  // namespace
