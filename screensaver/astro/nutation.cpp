/*
 * Computes nutation, the true obliquity of the ecliptic and apparent sidereal time for a day
 * number counted from J2000.0. Two separate models live side by side: the IAU 1980 series behind
 * NutationInLongitude, NutationInObliquity and TrueObliquity, and a 1900-epoch series behind the
 * two functions with 1900 in their names. Sidereal time draws on both, since the equation of the
 * equinoxes multiplies the 1980 nutation in longitude by the cosine of the 1900-epoch obliquity.
 * That correction is added to the mean sidereal time at 0h UT, and the UT hours elapsed since then
 * are scaled and added before the total is reduced to one day.
 */
#include "nutation.h"

#include <cmath>

#include "elementary.h"

namespace {

// A coefficient linear in time: c0 + c1 T.
struct LinearCoefficient {
  // The zero defaults let table rows leave parts out: {46.0} is a constant coefficient, and {}
  // contributes nothing to its sum.
  double c0 = 0, c1 = 0;
};

// For the first 1980 row at t = 0.2 this gives -171996 - 174.2 * 0.2 = -172030.84 units. The t
// passed in must count from the epoch of the table: J2000.0 for NUTATION_SERIES, 1900 for
// NUTATION_1900_SERIES.
double Evaluate(const LinearCoefficient& c, double t) { return c.c0 + c.c1 * t; }

// IAU 1980 nutation: multipliers of l, l', F, D, Omega; the sine coefficient of
// delta psi and the cosine coefficient of delta epsilon in units of 0.0001",
// T in Julian centuries from J2000.0. Rows in summing order.
struct NutationTerm {
  // Order is l, l', F, D, Omega, matching the angle array that NutationArguments fills; RowAngle
  // pairs them by index.
  int multipliers[5];
  LinearCoefficient longitudeSin, obliquityCos;
};

// The first row, in Omega alone, outweighs the others: -171996 units is -17.1996 arcseconds in
// longitude. Both sums run over the table from top to bottom, so moving a row can change the last
// bits of the result.
static const NutationTerm NUTATION_SERIES[] = {
    {{ 0,  0,  0,  0,  1}, {-171996.0, -174.2}, {92025.0, 8.9}},
    {{ 0,  0,  0,  0,  2}, {2062.0, 0.2}, {-895.0, 0.5}},
    {{-2,  0,  2,  0,  1}, {46.0}, {-24.0}},
    {{ 2,  0, -2,  0,  0}, {11.0}, {}},
    {{-2,  0,  2,  0,  2}, {-3.0}, {1.0}},
    {{ 1, -1,  0, -1,  0}, {-3.0}, {}},
    {{ 0, -2,  2, -2,  1}, {-2.0}, {1.0}},
    {{ 2,  0, -2,  0,  1}, {1.0}, {}},
    {{ 0,  0,  2, -2,  2}, {-13187.0, -1.6}, {5736.0, -3.1}},
    {{ 0,  1,  0,  0,  0}, {1426.0, -3.4}, {54.0, -0.1}},
    {{ 0,  1,  2, -2,  2}, {-517.0, 1.2}, {224.0, -0.6}},
    {{ 0, -1,  2, -2,  2}, {217.0, -0.5}, {-95.0, 0.3}},
    {{ 0,  0,  2, -2,  1}, {129.0, 0.1}, {-70.0}},
    {{ 2,  0,  0, -2,  0}, {48.0}, {1.0}},
    {{ 0,  0,  2, -2,  0}, {-22.0}, {}},
    {{ 0,  2,  0,  0,  0}, {17.0, -0.1}, {}},
    {{ 0,  1,  0,  0,  1}, {-15.0}, {9.0}},
    {{ 0,  2,  2, -2,  2}, {-16.0, 0.1}, {7.0}},
    {{ 0, -1,  0,  0,  1}, {-12.0}, {6.0}},
    {{-2,  0,  0,  2,  1}, {-6.0}, {3.0}},
    {{ 0, -1,  2, -2,  1}, {-5.0}, {3.0}},
    {{ 2,  0,  0, -2,  1}, {4.0}, {-2.0}},
    {{ 0,  1,  2, -2,  1}, {4.0}, {-2.0}},
    {{ 1,  0,  0, -1,  0}, {-4.0}, {}},
    {{ 2,  1,  0, -2,  0}, {1.0}, {}},
    {{ 0,  0, -2,  2,  1}, {1.0}, {}},
    {{ 0,  1, -2,  2,  0}, {-1.0}, {}},
    {{ 0,  1,  0,  0,  2}, {1.0}, {}},
    {{-1,  0,  0,  1,  1}, {1.0}, {}},
    {{ 0,  1,  2, -2,  0}, {-1.0}, {}},
    {{ 0,  0,  2,  0,  2}, {-2274.0, -0.2}, {977.0, -0.5}},
    {{ 1,  0,  0,  0,  0}, {712.0, 0.1}, {-7.0}},
    {{ 0,  0,  2,  0,  1}, {-386.0, -0.4}, {200.0}},
    {{ 1,  0,  2,  0,  2}, {-301.0}, {129.0, -0.1}},
    {{ 1,  0,  0, -2,  0}, {-158.0}, {-1.0}},
    {{-1,  0,  2,  0,  2}, {123.0}, {-53.0}},
    {{ 0,  0,  0,  2,  0}, {63.0}, {-2.0}},
    {{ 1,  0,  0,  0,  1}, {63.0, 0.1}, {-33.0}},
    {{-1,  0,  0,  0,  1}, {-58.0, -0.1}, {32.0}},
    {{-1,  0,  2,  2,  2}, {-59.0}, {26.0}},
    {{ 1,  0,  2,  0,  1}, {-51.0}, {27.0}},
    {{ 0,  0,  2,  2,  2}, {-38.0}, {16.0}},
    {{ 2,  0,  0,  0,  0}, {29.0}, {-1.0}},
    {{ 1,  0,  2, -2,  2}, {29.0}, {-12.0}},
    {{ 2,  0,  2,  0,  2}, {-31.0}, {13.0}},
    {{ 0,  0,  2,  0,  0}, {26.0}, {-1.0}},
    {{-1,  0,  2,  0,  1}, {21.0}, {-10.0}},
    {{-1,  0,  0,  2,  1}, {16.0}, {-8.0}},
    {{ 1,  0,  0, -2,  1}, {-13.0}, {7.0}},
    {{-1,  0,  2,  2,  1}, {-10.0}, {5.0}},
    {{ 1,  1,  0, -2,  0}, {-7.0}, {}},
    {{ 0,  1,  2,  0,  2}, {7.0}, {-3.0}},
    {{ 0, -1,  2,  0,  2}, {-7.0}, {3.0}},
    {{ 1,  0,  2,  2,  2}, {-8.0}, {3.0}},
    {{ 1,  0,  0,  2,  0}, {6.0}, {}},
    {{ 2,  0,  2, -2,  2}, {6.0}, {-3.0}},
    {{ 0,  0,  0,  2,  1}, {-6.0}, {3.0}},
    {{ 0,  0,  2,  2,  1}, {-7.0}, {3.0}},
    {{ 1,  0,  2, -2,  1}, {6.0}, {-3.0}},
    {{ 0,  0,  0, -2,  1}, {-5.0}, {3.0}},
    {{ 1, -1,  0,  0,  0}, {5.0}, {}},
    {{ 2,  0,  2,  0,  1}, {-5.0}, {3.0}},
    {{ 0,  1,  0, -2,  0}, {-4.0}, {}},
    {{ 1,  0, -2,  0,  0}, {4.0}, {}},
    {{ 0,  0,  0,  1,  0}, {-4.0}, {}},
    {{ 1,  1,  0,  0,  0}, {-3.0}, {}},
    {{ 1,  0,  2,  0,  0}, {3.0}, {}},
    {{ 1, -1,  2,  0,  2}, {-3.0}, {1.0}},
    {{-1, -1,  2,  2,  2}, {-3.0}, {1.0}},
    {{-2,  0,  0,  0,  1}, {-2.0}, {1.0}},
    {{ 3,  0,  2,  0,  2}, {-3.0}, {1.0}},
    {{ 0, -1,  2,  2,  2}, {-3.0}, {1.0}},
    {{ 1,  1,  2,  0,  2}, {2.0}, {-1.0}},
    {{-1,  0,  2, -2,  1}, {-2.0}, {1.0}},
    {{ 2,  0,  0,  0,  1}, {2.0}, {-1.0}},
    {{ 1,  0,  0,  0,  2}, {-2.0}, {1.0}},
    {{ 3,  0,  0,  0,  0}, {2.0}, {}},
    {{ 0,  0,  2,  1,  2}, {2.0}, {-1.0}},
    {{-1,  0,  0,  0,  2}, {1.0}, {-1.0}},
    {{ 1,  0,  0, -4,  0}, {-1.0}, {}},
    {{-2,  0,  2,  2,  2}, {1.0}, {-1.0}},
    {{-1,  0,  2,  4,  2}, {-2.0}, {1.0}},
    {{ 2,  0,  0, -4,  0}, {-1.0}, {}},
    {{ 1,  1,  2, -2,  2}, {1.0}, {-1.0}},
    {{ 1,  0,  2,  2,  1}, {-1.0}, {1.0}},
    {{-2,  0,  2,  4,  2}, {-1.0}, {1.0}},
    {{-1,  0,  4,  0,  2}, {1.0}, {}},
    {{ 1, -1,  0, -2,  0}, {1.0}, {}},
    {{ 2,  0,  2, -2,  1}, {1.0}, {-1.0}},
    {{ 2,  0,  2,  2,  2}, {-1.0}, {}},
    {{ 1,  0,  0,  2,  1}, {-1.0}, {}},
    {{ 0,  0,  4, -2,  2}, {1.0}, {}},
    {{ 3,  0,  2, -2,  2}, {1.0}, {}},
    {{ 1,  0,  2, -2,  0}, {-1.0}, {}},
    {{ 0,  1,  2,  0,  1}, {1.0}, {}},
    {{-1, -1,  0,  2,  1}, {1.0}, {}},
    {{ 0,  0, -2,  0,  1}, {-1.0}, {}},
    {{ 0,  0,  2, -1,  2}, {-1.0}, {}},
    {{ 0,  1,  0,  2,  0}, {-1.0}, {}},
    {{ 1,  0, -2, -2,  0}, {-1.0}, {}},
    {{ 0, -1,  2,  0,  1}, {-1.0}, {}},
    {{ 1,  1,  0, -2,  1}, {-1.0}, {}},
    {{ 1,  0, -2,  2,  0}, {-1.0}, {}},
    {{ 2,  0,  0,  2,  0}, {1.0}, {}},
    {{ 0,  0,  2,  4,  2}, {-1.0}, {}},
    {{ 0,  1,  0,  1,  0}, {1.0}, {}},
};

// 1900-epoch nutation in obliquity: multipliers of the 1900-epoch l, l', F, D,
// Omega and the cosine coefficient in arcseconds, T1900 in Julian centuries
// from 1900.0.
struct Nutation1900Term {
  // Same order as in NutationTerm, but paired with angles computed from ARGUMENTS_1900, not with
  // those of NutationArguments.
  int multipliers[5];
  LinearCoefficient obliquityCos;
};

// Coefficients are already in arcseconds, so NutationInObliquity1900 returns its sum without
// NUTATION_UNIT_ARCSEC. Rows copied between this table and NUTATION_SERIES would be off by a
// factor of 10000.
static const Nutation1900Term NUTATION_1900_SERIES[] = {
    {{-2,  0,  2,  0,  2}, {0.0002}},
    {{ 0,  1,  2, -2,  1}, {-0.0002}},
    {{ 2,  0,  0, -2,  1}, {-0.0002}},
    {{ 0, -2,  2, -2,  1}, {0.0002}},
    {{ 0, -1,  2, -2,  1}, {0.0003}},
    {{-2,  0,  0,  2,  1}, {0.0003}},
    {{ 0, -1,  0,  0,  1}, {0.0005}},
    {{ 0,  1,  0,  0,  1}, {0.0008}},
    {{-2,  0,  2,  0,  1}, {-0.0024}},
    {{ 0,  2,  2, -2,  2}, {0.0007}},
    {{ 0,  0,  2, -2,  1}, {-0.0066}},
    {{ 0, -1,  2, -2,  2}, {-0.0093, 0.00003}},
    {{ 0,  1,  2, -2,  2}, {0.0216, -0.00006}},
    {{ 0,  0,  0,  0,  2}, {-0.0904, 0.00004}},
    {{ 0,  0,  2, -2,  2}, {0.5522, -0.00029}},
    {{ 0,  0,  0,  0,  1}, {9.21, 0.00091}},
    {{ 2,  0,  2,  0,  1}, {0.0002}},
    {{ 0,  0,  2,  2,  1}, {0.0003}},
    {{ 0,  0,  0, -2,  1}, {0.0003}},
    {{ 1,  0,  2, -2,  1}, {-0.0003}},
    {{ 0,  0,  0,  2,  1}, {0.0003}},
    {{ 2,  0,  2, -2,  2}, {-0.0002}},
    {{ 1,  0,  2,  2,  2}, {0.0003}},
    {{ 0, -1,  2,  0,  2}, {0.0003}},
    {{ 0,  1,  2,  0,  2}, {-0.0003}},
    {{-1,  0,  2,  2,  1}, {0.0005}},
    {{ 1,  0,  0, -2,  1}, {0.0007}},
    {{-1,  0,  0,  2,  1}, {-0.0007}},
    {{-1,  0,  2,  0,  1}, {-0.001}},
    {{ 2,  0,  2,  0,  2}, {0.0011}},
    {{ 1,  0,  2, -2,  2}, {-0.0011}},
    {{ 0,  0,  2,  2,  2}, {0.0014}},
    {{ 1,  0,  2,  0,  1}, {0.0023}},
    {{-1,  0,  2,  2,  2}, {0.0022}},
    {{-1,  0,  0,  0,  1}, {0.003}},
    {{ 1,  0,  0,  0,  1}, {-0.0031}},
    {{-1,  0,  2,  0,  2}, {-0.005}},
    {{ 1,  0,  2,  0,  2}, {0.0113, -0.00001}},
    {{ 0,  0,  2,  0,  1}, {0.0183}},
    {{ 0,  0,  2,  0,  2}, {0.0884, -0.00005}},
};

// Applied once to the finished sum instead of to each row, so the table can keep its whole-unit
// coefficients.
constexpr double NUTATION_UNIT_ARCSEC = 0.0001;

// Polynomial in T1900 with degree coefficients.
struct DegreePolynomial {
  // Coefficients of rising powers of T1900, the constant being the angle in degrees at T1900 = 0.
  double constant, t1, t2, t3;
};

// The 1900-epoch arguments l, l', F, D, Omega.
static const DegreePolynomial ARGUMENTS_1900[] = {
    {296.1046083, 477198.84910833, 0.0091916666, 0.0000143889},
    {358.475833333, 35999.04975, -0.00015, -0.00000333},
    {11.250888889, 483202.02515, -0.003211111, -0.0000033},
    {350.73748611, 445267.1142166667, -0.0014361111, 0.000089},
    {259.183275, -1934.1420083, 0.0020777, 0.000022},
};

// IAU mean obliquity, arcseconds: constant, T, T^2, T^3.
constexpr double MEAN_OBLIQUITY_ARCSEC[] = {84381.448, -46.815, -0.00059, 0.001813};
// 1900-epoch mean obliquity, degrees: constant, T1900, T1900^2, T1900^3.
constexpr double MEAN_OBLIQUITY_1900_DEG[] = {23.452294, -0.0130125, -0.00000164, 0.000000503};

// IAU 1982 mean sidereal time at 0h UT, seconds of time: constant, T0, T0^2, T0^3.
constexpr double GMST0_SECONDS[] = {24110.54841, 8640184.812866, 0.093104, -0.0000062};
// Sidereal hours that pass in one hour of UT: 24 hours of UT advance sidereal time by about
// 24.0657 hours.
constexpr double SIDEREAL_PER_SOLAR = 1.0027379093;
constexpr double SECONDS_PER_HOUR = 3600.0;

// Day numbers count from J2000.0, one Julian century after the 1900 epoch, hence the added
// century: days = 0 gives 1, and days = -36525 gives 0.
double CenturiesSince1900(double days) { return (days + DAYS_PER_JULIAN_CENTURY) / DAYS_PER_JULIAN_CENTURY; }

// The five IAU 1980 arguments in radians, converted with the exact factor.
void NutationArguments(double days, double (&angle)[5]) {
  // The index order here is the contract with the multipliers of NutationTerm. Both 1980 sums,
  // longitude and obliquity, start from this array.
  angle[0] = MoonMeanAnomaly(days) * RAD_PER_DEG;
  angle[1] = SunMeanAnomaly(days) * RAD_PER_DEG;
  angle[2] = MoonArgumentOfLatitude(days) * RAD_PER_DEG;
  angle[3] = MoonMeanElongation(days) * RAD_PER_DEG;
  angle[4] = MoonNodeLongitude(days) * RAD_PER_DEG;
}

// Takes five arguments, with Omega last; both nutation tables use it. The row {0, 0, 2, -2, 2}
// gives 2F - 2D + 2 Omega.
double RowAngle(const int (&multipliers)[5], const double (&angle)[5]) {
  double theta = 0;
  for (int i = 0; i < 5; ++i) theta += multipliers[i] * angle[i];
  return theta;
}

// Equation of the equinoxes, seconds of time.
double EquationOfEquinoxes(double days) {
  // Dividing by 15 turns arcseconds into seconds of time, as the sky turns 15 arcseconds per
  // second. A nutation of -17.2 arcseconds at an obliquity of 23.44 degrees gives about -1.05
  // seconds. The obliquity comes from the 1900-epoch model, so replacing it with TrueObliquity
  // would shift the low digits of sidereal time.
  return NutationInLongitude(days) * Cosine(TrueObliquity1900(days) * RAD_PER_DEG_F) / 15.0;
}

// Reduces hours to [0, 24): remainder with the dividend's sign, then raised.
double ReduceHours(double hours) {
  // fmod keeps the sign of its first argument, so -25 becomes -1 here and the next step lifts it
  // to 23.
  double r = std::fmod(hours, 24.0);
  if (r < 0) r += 24.0;
  return r;
}

}  // namespace

// Returns arcseconds, not degrees; a caller adding it to a longitude in degrees has to divide by
// ARCSEC_PER_DEG first. The coefficients drift with t, so t must belong to the same moment as the
// angles.
double NutationInLongitude(double days) {
  double angle[5];
  NutationArguments(days, angle);
  const double t = days / DAYS_PER_JULIAN_CENTURY;
  double sum = 0;
  for (const NutationTerm& term : NUTATION_SERIES) sum += Evaluate(term.longitudeSin, t) * Sine(RowAngle(term.multipliers, angle));
  return NUTATION_UNIT_ARCSEC * sum;
}

// Sums the other coefficient column of the same rows, with cosines in place of sines. The result
// is in arcseconds, which lets TrueObliquity add it directly to its polynomial.
double NutationInObliquity(double days) {
  double angle[5];
  NutationArguments(days, angle);
  const double t = days / DAYS_PER_JULIAN_CENTURY;
  double sum = 0;
  for (const NutationTerm& term : NUTATION_SERIES) sum += Evaluate(term.obliquityCos, t) * Cosine(RowAngle(term.multipliers, angle));
  return NUTATION_UNIT_ARCSEC * sum;
}

// Mean obliquity and nutation are both in arcseconds here, so they are added first and divided
// once. At days = 0 the mean part is 84381.448 / 3600 = 23.4393 degrees.
double TrueObliquity(double days) {
  const double t = days / DAYS_PER_JULIAN_CENTURY;
  const double* c = MEAN_OBLIQUITY_ARCSEC;
  return NormalizeDegrees((c[0] + c[1] * t + c[2] * t * t + c[3] * t * t * t + NutationInObliquity(days)) / ARCSEC_PER_DEG);
}

// Builds its own five arguments from ARGUMENTS_1900 instead of calling NutationArguments, because
// these coefficients belong to the 1900-epoch polynomials.
double NutationInObliquity1900(double days) {
  const double t = CenturiesSince1900(days);
  double angle[5];
  for (int i = 0; i < 5; ++i) {
    const DegreePolynomial& p = ARGUMENTS_1900[i];
    // Reduced to one turn in degrees before the conversion to radians, since the linear terms
    // reach hundreds of thousands of degrees per century.
    angle[i] = NormalizeDegrees(p.constant + p.t1 * t + p.t2 * t * t + p.t3 * t * t * t) * RAD_PER_DEG;
  }
  double sum = 0;
  for (const Nutation1900Term& term : NUTATION_1900_SERIES) sum += Evaluate(term.obliquityCos, t) * Cosine(RowAngle(term.multipliers, angle));
  return sum;
}

// Unlike in TrueObliquity, the polynomial is already in degrees, so only the nutation is divided
// by ARCSEC_PER_DEG. At days = 0, where t = 1, the mean part is about 23.43928 degrees.
double TrueObliquity1900(double days) {
  const double t = CenturiesSince1900(days);
  const double* c = MEAN_OBLIQUITY_1900_DEG;
  return NormalizeDegrees(NutationInObliquity1900(days) / ARCSEC_PER_DEG + c[0] + c[1] * t + c[2] * t * t + c[3] * t * t * t);
}

// The argument must be a 0h UT instant, whose day number ends in .5 because J2000.0 falls at noon.
// For days0 = -0.5 the result is about 23992.27 seconds, or 6.6645 hours. It is not reduced to one
// day and grows far beyond 86400 for later dates; the callers reduce it after adding the other
// parts.
double MeanSiderealTimeAtMidnight(double days0) {
  const double t = days0 / DAYS_PER_JULIAN_CENTURY;
  const double* c = GMST0_SECONDS;
  return c[0] + c[1] * t + c[2] * t * t + c[3] * t * t * t;
}

// Changes only siderealHours in the record. Mean sidereal time is taken at 0h of the record's
// date, while the equation of the equinoxes is taken at the moment itself, so two day numbers are
// needed.
void ComputeSiderealTime(CalendarRecord& moment) {
  const double utHours = moment.hour + moment.minute / 60.0 + moment.second / 3600.0;
  CalendarRecord midnight = moment;
  midnight.hour = midnight.minute = midnight.second = 0;
  const double days0 = DaysSinceJ2000(midnight);
  const double days = DaysSinceJ2000(moment);
  // The first two parts are in seconds and share one division by 3600; the elapsed UT is already
  // in hours and only needs the sidereal rate.
  const double s = (MeanSiderealTimeAtMidnight(days0) + EquationOfEquinoxes(days)) / SECONDS_PER_HOUR + SIDEREAL_PER_SOLAR * utHours;
  moment.siderealHours = ReduceHours(s);
}

// Gives the same quantity as ComputeSiderealTime, but from a day number alone, so the midnight has
// to be recovered from the fraction of the day.
double SiderealTimeFromDays(double days) {
  // Split into the preceding 0h UT instant (J2000.0 falls at noon) and the UT
  // hours since; before J2000.0 the hours may be negative, which the final
  // reduction absorbs.
  const double whole = std::trunc(days);
  // trunc rounds toward zero, so the fraction takes the sign of days: -0.75 splits into 0 and
  // -0.75.
  const double fraction = days - whole;
  double days0, utDays;
  // A fraction of exactly 0.5 is midnight itself and gives utDays = 0. For example, days = 0.75
  // gives days0 = 0.5 and utDays = 0.25.
  if (fraction >= 0.5) {
    days0 = whole + 0.5;
    utDays = fraction - 0.5;
  } else {
    // Covers noon and the negative fractions: days = 0 gives days0 = -0.5 and utDays = 0.5, and
    // days = -0.75 gives -0.5 and -0.25. In both branches days0 + utDays adds up to days.
    days0 = whole - 0.5;
    utDays = fraction + 0.5;
  }
  // utDays is in days, hence the factor 24. For days = 0 the mean part is 6.6645 + 12.0329 =
  // 18.6974 hours, to which the equation of the equinoxes adds about a second at most.
  const double s = (MeanSiderealTimeAtMidnight(days0) + EquationOfEquinoxes(days)) / SECONDS_PER_HOUR + 24.0 * utDays * SIDEREAL_PER_SOLAR;
  return ReduceHours(s);
}
