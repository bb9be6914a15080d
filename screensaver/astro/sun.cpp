#include "sun.h"

#include <cmath>

#include "elementary.h"
#include "time_scales.h"

namespace {

// Polynomial in T1900 (Julian centuries since 1900.0): c0 + c1 T + c2 T^2.
struct T1900Polynomial {
  double c0 = 0, c1 = 0, c2 = 0;
};

double Evaluate(const T1900Polynomial& p, double t1900) { return p.c0 + p.c1 * t1900 + p.c2 * t1900 * t1900; }

// One row of the solar series: multipliers of l', gV, gM, gJ, gS; sine and
// cosine coefficients of the longitude (radians) and of the common logarithm
// of the distance (astronomical units).
struct SunSeriesTerm {
  int multipliers[5];
  T1900Polynomial longitudeSin, longitudeCos, logDistanceSin, logDistanceCos;
};

// Rows in summing order. Rows 42-45 and 46-49 share multipliers with
// different coefficients; both sets are summed.
static const SunSeriesTerm SUN_SERIES[] = {
    {{ 0,  0,  0,  0,  0}, {}, {}, {}, {0.00003057, -0.00000015}},
    {{ 1,  0,  0,  0,  0}, {0.033502, -0.00008358, -0.00000025}, {}, {}, {-0.00727412, 0.00001814, 0.000000005}},
    {{ 2,  0,  0,  0,  0}, {0.000351, -0.00000175}, {}, {}, {-0.00009138, 0.00000046}},
    {{ 3,  0,  0,  0,  0}, {0.000005}, {}, {}, {-0.00000145, 0.00000001}},
    {{ 0,  1,  0,  0,  0}, {}, {}, {}, {0.000000085}},
    {{ 1, -1,  0,  0,  0}, {-0.00002}, {0.000011}, {-0.000001146}, {-0.000002062}},
    {{ 1, -2,  0,  0,  0}, {}, {}, {0.000000136}, {0.000000084}},
    {{ 2, -2,  0,  0,  0}, {0.000014}, {0.000009}, {0.000005822}, {0.000003593}},
    {{ 3, -2,  0,  0,  0}, {-0.000008}, {-0.000003}, {-0.000000632}, {-0.000000596}},
    {{ 3, -3,  0,  0,  0}, {}, {}, {0.000001044}, {}},
    {{ 4, -3,  0,  0,  0}, {-0.000002}, {0.000007}, {-0.000001448}, {-0.000000381}},
    {{ 5, -3,  0,  0,  0}, {-0.000003}, {0.000004}, {0.000000148}, {0.000000126}},
    {{ 4, -4,  0,  0,  0}, {}, {-0.000001}, {0.000000337}, {-0.000000166}},
    {{ 5, -4,  0,  0,  0}, {}, {}, {0.000000189}, {}},
    {{ 6, -4,  0,  0,  0}, {}, {0.000001}, {-0.000000091}, {}},
    {{ 5, -5,  0,  0,  0}, {}, {}, {0.000000093}, {-0.000000134}},
    {{ 6, -6,  0,  0,  0}, {}, {}, {}, {-0.00000008}},
    {{ 7, -5,  0,  0,  0}, {}, {}, {0.000000136}, {}},
    {{ 8, -5,  0,  0,  0}, {}, {0.000001}, {}, {}},
    {{ 1,  0, -1,  0,  0}, {0.000001}, {-0.000001}, {-0.000000119}, {-0.000000092}},
    {{ 2,  0, -2,  0,  0}, {0.000003}, {0.00001}, {0.000001976}, {-0.000000573}},
    {{ 1,  0, -2,  0,  0}, {0.000003}, {-0.000008}, {0.000000137}, {}},
    {{ 2,  0, -3,  0,  0}, {0.000001}, {0.000002}, {0.000000201}, {-0.000000077}},
    {{ 2,  0, -4,  0,  0}, {0.000001}, {0.000003}, {-0.000000096}, {}},
    {{ 3,  0, -4,  0,  0}, {-0.000002}, {}, {-0.000000125}, {0.000000461}},
    {{ 3,  0, -5,  0,  0}, {-0.000001}, {}, {}, {0.000000087}},
    {{ 3,  0, -3,  0,  0}, {}, {}, {}, {-0.000000154}},
    {{ 4,  0, -3,  0,  0}, {}, {}, {-0.000000094}, {-0.000000102}},
    {{ 4,  0, -5,  0,  0}, {}, {}, {}, {0.000000087}},
    {{ 0,  0,  0,  1,  0}, {-0.000013}, {-0.000001}, {-0.000000089}, {0.000000227}},
    {{ 1,  0,  0, -3,  0}, {-0.000001}, {}, {}, {0.000000172}},
    {{ 1,  0,  0, -2,  0}, {-0.000007}, {-0.000003}, {-0.000000486}, {0.000001376}},
    {{ 1,  0,  0, -1,  0}, {}, {-0.000035}, {-0.000007067}, {}},
    {{ 1,  0,  0,  1,  0}, {}, {}, {}, {0.000000079}},
    {{ 2,  0,  0, -4,  0}, {}, {}, {}, {0.00000011}},
    {{ 2,  0,  0, -3,  0}, {-0.000003}, {}, {0.000000104}, {0.000000796}},
    {{ 2,  0,  0, -2,  0}, {-0.000013}, {}, {0.000000203}, {0.000004021}},
    {{ 2,  0,  0, -1,  0}, {}, {-0.000001}, {-0.000000193}, {-0.000000078}},
    {{ 3,  0,  0, -4,  0}, {}, {}, {-0.000000073}, {}},
    {{ 3,  0,  0, -3,  0}, {}, {-0.000001}, {-0.000000278}, {}},
    {{ 3,  0,  0, -2,  0}, {}, {}, {}, {0.000000102}},
    {{ 0,  0,  0,  0,  1}, {-0.000002}, {}, {}, {}},
    {{ 1,  0,  0,  0, -2}, {}, {}, {}, {-0.000000103}},
    {{ 1,  0,  0,  0, -1}, {-0.000002}, {}, {-0.000000079}, {0.000000422}},
    {{ 2,  0,  0,  0, -2}, {}, {}, {}, {-0.000000152}},
    {{ 0,  0,  0,  0,  1}, {}, {}, {}, {0.000000091}},
    {{ 1,  0,  0,  0, -2}, {0.000025}, {0.000018}, {}, {}},
    {{ 1,  0,  0,  0, -1}, {}, {}, {}, {-0.000000091}},
    {{ 2,  0,  0,  0, -2}, {}, {-0.000001}, {}, {}},
};

// Lunar terms: multipliers of l, l', F, D; the longitude's sine coefficient
// (radians) and the log distance's cosine coefficient.
struct SunLunarTerm {
  int multipliers[4];
  double longitudeSin, logDistanceCos;
};

static const SunLunarTerm SUN_LUNAR_SERIES[] = {
    {{ 0,  0,  0,  1}, 0.000031, 0.00001336},
    {{ 1,  0,  0,  1}, 0.000001, 0.0},
    {{ 1,  0,  0, -1}, 0.000002, -0.00000133},
    {{ 0,  1,  0, -1}, -0.000001, 0.0},
};

// Mean elements in arcseconds: constant, T, T^2, T^3 (T from J2000.0).
struct MeanElement {
  double constant, t1, t2, t3;
};

constexpr MeanElement SUN_MEAN_LONGITUDE = {1009667.85, 129602771.27, 1.089, 0};
constexpr MeanElement VENUS_MEAN_LONGITUDE = {655127.283, 210669166.909, 1.1182, 0.0001};
constexpr MeanElement VENUS_PERIHELION = {473629.346, 5047.994, -3.8618, -0.0189};
constexpr MeanElement MARS_MEAN_LONGITUDE = {1279559.789, 68910107.309, 1.1195, 0.0001};
constexpr MeanElement MARS_PERIHELION = {1209816.842, 6627.759, 0.4864, 0.001};
constexpr MeanElement JUPITER_MEAN_LONGITUDE = {123665.342, 10930690.04, 0.8055, 0.0001};
constexpr MeanElement JUPITER_PERIHELION = {51592.713, 5805.497, 3.7132, -0.0159};
constexpr MeanElement SATURN_MEAN_LONGITUDE = {180278.897, 4404639.651, 1.8703, 0};
constexpr MeanElement SATURN_PERIHELION = {335004.434, 7069.538, 3.015, 0.0181};

double MeanElementDegrees(const MeanElement& e, double t) {
  return NormalizeDegrees((e.constant + e.t1 * t + e.t2 * t * t + e.t3 * t * t * t) / ARCSEC_PER_DEG);
}

// Long-period term 13 l' - 8 gV: phase (radians) and its growth per day, which
// is 0.0785398 radian per Julian century.
constexpr double LONG_PERIOD_PHASE = 3.8990655;
constexpr double LONG_PERIOD_RATE_PER_DAY = 2.1503025325119783e-6;

// Everything both series need at one moment: T1900, the angles of the planetary
// rows' arguments and the lunar arguments, all in radians.
struct SolarArguments {
  double t1900;
  double planetary[5];  // l', gV, gM, gJ, gS
  double lunar[4];      // l, l', F, D
};

SolarArguments EvaluateSolarArguments(double days) {
  SolarArguments a;
  const double t = days / DAYS_PER_JULIAN_CENTURY;
  a.t1900 = (days + DAYS_PER_JULIAN_CENTURY) / DAYS_PER_JULIAN_CENTURY;
  // A planet's mean anomaly is its mean longitude less its perihelion, each
  // reduced first; the difference itself is not reduced.
  a.planetary[0] = SunMeanAnomaly(days) * RAD_PER_DEG_F;
  a.planetary[1] = (MeanElementDegrees(VENUS_MEAN_LONGITUDE, t) - MeanElementDegrees(VENUS_PERIHELION, t)) * RAD_PER_DEG_F;
  a.planetary[2] = (MeanElementDegrees(MARS_MEAN_LONGITUDE, t) - MeanElementDegrees(MARS_PERIHELION, t)) * RAD_PER_DEG_F;
  a.planetary[3] = (MeanElementDegrees(JUPITER_MEAN_LONGITUDE, t) - MeanElementDegrees(JUPITER_PERIHELION, t)) * RAD_PER_DEG_F;
  a.planetary[4] = (MeanElementDegrees(SATURN_MEAN_LONGITUDE, t) - MeanElementDegrees(SATURN_PERIHELION, t)) * RAD_PER_DEG_F;
  a.lunar[0] = MoonMeanAnomaly(days) * RAD_PER_DEG_F;
  a.lunar[1] = a.planetary[0];
  a.lunar[2] = MoonArgumentOfLatitude(days) * RAD_PER_DEG_F;
  a.lunar[3] = MoonMeanElongation(days) * RAD_PER_DEG_F;
  return a;
}

double PlanetaryAngle(const SunSeriesTerm& term, const SolarArguments& a) {
  double theta = 0;
  for (int i = 0; i < 5; ++i) theta += term.multipliers[i] * a.planetary[i];
  return theta;
}

double LunarAngle(const SunLunarTerm& term, const SolarArguments& a) {
  double phi = 0;
  for (int i = 0; i < 4; ++i) phi += term.multipliers[i] * a.lunar[i];
  return phi;
}

}  // namespace

double SunMeanLongitude(double days) {
  return MeanElementDegrees(SUN_MEAN_LONGITUDE, days / DAYS_PER_JULIAN_CENTURY);
}

double SunLongitude(double days) {
  const SolarArguments a = EvaluateSolarArguments(days);
  double e = 0;
  for (const SunSeriesTerm& term : SUN_SERIES) {
    const double theta = PlanetaryAngle(term, a);
    e += Evaluate(term.longitudeSin, a.t1900) * Sine(theta) + Evaluate(term.longitudeCos, a.t1900) * Cosine(theta);
  }
  const double psi = 13.0 * a.planetary[0] - 8.0 * a.planetary[1] + LONG_PERIOD_PHASE +
                     LONG_PERIOD_RATE_PER_DAY * (days + DAYS_PER_JULIAN_CENTURY);
  e += 0.000007 * Sine(psi) + 0.000006 * Cosine(psi);
  for (const SunLunarTerm& term : SUN_LUNAR_SERIES) e += term.longitudeSin * Sine(LunarAngle(term, a));
  return NormalizeDegrees(SunMeanLongitude(days) + e * DEG_PER_RAD_F);
}

double SunDistance(double days) {
  const SolarArguments a = EvaluateSolarArguments(days);
  double r = 0;
  for (const SunSeriesTerm& term : SUN_SERIES) {
    const double theta = PlanetaryAngle(term, a);
    r += Evaluate(term.logDistanceSin, a.t1900) * Sine(theta) + Evaluate(term.logDistanceCos, a.t1900) * Cosine(theta);
  }
  for (const SunLunarTerm& term : SUN_LUNAR_SERIES) r += term.logDistanceCos * Cosine(LunarAngle(term, a));
  return PowerOfTen(r);
}
