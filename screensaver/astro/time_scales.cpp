#include "time_scales.h"

#include <algorithm>
#include <cmath>

#include "elementary.h"

namespace {

// Julian day number at which the Gregorian calendar starts (1582 October 15).
constexpr double FIRST_GREGORIAN_DAY_NUMBER = 2299171.0;

// A polynomial in T (Julian centuries since J2000.0) with coefficients in
// arcseconds, as the IAU 1980 theory prints its arguments.
struct ArcsecondPolynomial {
  double constant, t1, t2, t3;
};

constexpr ArcsecondPolynomial MOON_MEAN_ANOMALY = {485866.733, 1717915922.633, 31.31, 0.064};
constexpr ArcsecondPolynomial SUN_MEAN_ANOMALY = {1287099.804, 129596581.224, -0.577, -0.012};
constexpr ArcsecondPolynomial MOON_ARGUMENT_OF_LATITUDE = {335778.877, 1739527263.137, -13.257, 0.011};
constexpr ArcsecondPolynomial MOON_MEAN_ELONGATION = {1072261.307, 1602961601.328, -6.891, 0.019};
constexpr ArcsecondPolynomial MOON_NODE_LONGITUDE = {450160.28, -6962890.539, 7.455, 0.008};

double FundamentalArgument(const ArcsecondPolynomial& p, double days) {
  const double t = days / DAYS_PER_JULIAN_CENTURY;
  return NormalizeDegrees((p.constant + p.t1 * t + p.t2 * t * t + p.t3 * t * t * t) / ARCSEC_PER_DEG);
}

// Arguments of asin just outside [-1, 1] come from rounding; clamp them rather
// than return NaN.
double ClampUnit(double x) { return std::clamp(x, -1.0, 1.0); }

}  // namespace

// Julian day number by month counting from March of the year -4800, so that
// February ends its year and any month count simply moves into a neighbouring
// year; then the Gregorian correction from 1582 October 15 on.
double DaysSinceJ2000(const CalendarRecord& moment) {
  const double a = (moment.year + 4800.0) * 12.0 + moment.month - 3.0;
  const double y = std::floor(a / 12.0);
  const double m = a - 12.0 * y;
  double j = std::floor((2.0 * m + 365.0 * a + 7.0) / 12.0) + std::floor(a / 48.0) + moment.day - 32083.0;
  if (j >= FIRST_GREGORIAN_DAY_NUMBER) j = j + std::floor(a / 4800.0) - std::floor(a / 1200.0) + 38.0;
  return j + moment.second / 86400.0 + moment.minute / 1440.0 + moment.hour / 24.0 - J2000_JULIAN_DATE - 0.5;
}

double NormalizeDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

double MoonMeanAnomaly(double days) { return FundamentalArgument(MOON_MEAN_ANOMALY, days); }
double SunMeanAnomaly(double days) { return FundamentalArgument(SUN_MEAN_ANOMALY, days); }
double MoonArgumentOfLatitude(double days) { return FundamentalArgument(MOON_ARGUMENT_OF_LATITUDE, days); }
double MoonMeanElongation(double days) { return FundamentalArgument(MOON_MEAN_ELONGATION, days); }
double MoonNodeLongitude(double days) { return FundamentalArgument(MOON_NODE_LONGITUDE, days); }

void EclipticToEquatorial(double& longitude, double& latitude, double obliquity) {
  const double lambda = longitude * RAD_PER_DEG_F;
  const double beta = latitude * RAD_PER_DEG_F;
  const double epsilon = obliquity * RAD_PER_DEG_F;
  const double sinDelta = Cosine(epsilon) * Sine(beta) + Sine(epsilon) * Cosine(beta) * Sine(lambda);
  const double delta = ArcSine(ClampUnit(sinDelta)) * DEG_PER_RAD_F;
  const double alpha = ArcTangent2(Cosine(epsilon) * Cosine(beta) * Sine(lambda) - Sine(epsilon) * Sine(beta),
                                  Cosine(beta) * Cosine(lambda)) * DEG_PER_RAD_F;
  longitude = NormalizeDegrees(alpha);
  latitude = delta;
}

void EquatorialToHorizontal(double& rightAscension, double& declination,
                            double localSiderealDegrees, double latitude) {
  const double phi = latitude * RAD_PER_DEG_F;
  const double delta = declination * RAD_PER_DEG_F;
  // The hour angle is left unreduced: only its sine and cosine are used.
  const double hourAngle = (localSiderealDegrees - rightAscension) * RAD_PER_DEG_F;
  const double altitude =
      ArcSine(ClampUnit(Sine(phi) * Sine(delta) + Cosine(phi) * Cosine(delta) * Cosine(hourAngle))) *
      DEG_PER_RAD_F;
  const double azimuth = ArcTangent2(Sine(hourAngle) * Cosine(delta),
                                    Sine(phi) * Cosine(delta) * Cosine(hourAngle) - Cosine(phi) * Sine(delta)) *
                         DEG_PER_RAD_F;
  rightAscension = NormalizeDegrees(azimuth);
  declination = altitude;
}

void RotateAboutAxis(double& x, double& y, double& z, double degrees, char axis) {
  const double c = Cosine(degrees * RAD_PER_DEG_F);
  const double s = Sine(degrees * RAD_PER_DEG_F);
  const double x0 = x, y0 = y, z0 = z;
  switch (axis) {
    case 'x': y = c * y0 + s * z0; z = c * z0 - s * y0; break;
    case 'y': x = c * x0 - s * z0; z = s * x0 + c * z0; break;
    case 'z': x = c * x0 + s * y0; y = c * y0 - s * x0; break;
    default: x = y = z = 0; break;
  }
}
