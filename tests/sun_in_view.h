// Where the Sun stands as the scene shows the globe, for pictures to be
// checked against: the globe turned so that the observer is in the middle
// with north up.
#pragma once

#include <cmath>

#include "screensaver/astro/sky_report.h"

// The Sun's direction in the frame of the view: x to the right, y up, z
// toward the viewer; from the report's subsolar point.
struct Direction {
  double x, y, z;
};

inline Direction SunInView(const SkyReport& report, double latitude, double longitude) {
  const double toRadians = 3.14159265358979323846 / 180;
  const double declination = report.sunDeclination * toRadians;
  const double hourAngle = (report.subsolarLongitude - longitude) * toRadians;
  const double phi = latitude * toRadians;
  return {std::cos(declination) * std::sin(hourAngle),
          std::cos(phi) * std::sin(declination) - std::sin(phi) * std::cos(declination) * std::cos(hourAngle),
          std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(hourAngle)};
}
