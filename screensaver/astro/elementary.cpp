#include "elementary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A value as a double and the small rest of the true value beyond it:
// together about twice a double's bits.
struct SplitValue {
  double high, low;
};

// pi/2 in three parts: the first two carry 33 significant bits each, so that
// their products with a quarter-turn count up to 2^20 are exact; the third is
// the rest rounded to double. Together they hold pi/2 to about 2^-122.
constexpr double HALF_PI_PART1 = 0x1.921fb544p+0;
constexpr double HALF_PI_PART2 = 0x1.0b4611a6p-34;
constexpr double HALF_PI_PART3 = 0x1.3198a2e037073p-69;
constexpr double TWO_OVER_PI = 0.6366197723675814;

// Below this |x| (radians) the quarter-turn count stays within 2^20 and the
// reduction above is exact to the last bits.
constexpr double EXACT_REDUCTION_LIMIT = 1647099.0;
// 2 pi rounded to double: beyond the limit an exact remainder by it comes
// first, off from the true one by |x| * 2^-54 at most.
constexpr double TWO_PI_ROUNDED = 6.283185307179586;

// pi and pi/2 as the nearest double and the rest of the true value.
constexpr SplitValue PI = {3.141592653589793, 1.2246467991473532e-16};
constexpr SplitValue HALF_PI = {1.5707963267948966, 6.123233995736766e-17};

// c[0] + c[1] z + c[2] z^2 + ... by Horner's rule, the highest term first.
template <int N>
double EvaluatePolynomial(const double (&coefficients)[N], double z) {
  double sum = coefficients[N - 1];
  for (int i = N - 2; i >= 0; --i) sum = coefficients[i] + z * sum;
  return sum;
}

// a + b as the rounded sum and its rounding error, exactly (the fast
// two-sum), for |a| >= |b|.
SplitValue ExactSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// 2^27 + 1: a product with it splits a double into two halves of at most 26
// significant bits, whose products with one another are exact.
constexpr double SPLITTER = 0x1p27 + 1.0;

// a b as the rounded product and its rounding error, exactly (Dekker's
// product, which needs no fused multiply-add), for |a|, |b| < 2^995 and an
// error that stays in the normal range.
SplitValue ExactProduct(double a, double b) {
  const double product = a * b;
  const double aScaled = SPLITTER * a, bScaled = SPLITTER * b;
  const double aHigh = aScaled - (aScaled - a), bHigh = bScaled - (bScaled - b);
  const double aLow = a - aHigh, bLow = b - bHigh;
  return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

// Taylor coefficients of (sin r - r) / r^3 and (cos r - 1) / r^2 in powers of
// r^2, in order. On |r| <= pi/4 the first left-out terms, r^19/19! and
// r^20/20!, are below 2^-62 of the value.
static const double SINE_SERIES[] = {
    -1.0 / 6.0,          1.0 / 120.0,           -1.0 / 5040.0,           1.0 / 362880.0,
    -1.0 / 39916800.0,   1.0 / 6227020800.0,    -1.0 / 1307674368000.0,  1.0 / 355687428096000.0,
};
static const double COSINE_SERIES[] = {
    -1.0 / 2.0,          1.0 / 24.0,            -1.0 / 720.0,            1.0 / 40320.0,
    -1.0 / 3628800.0,    1.0 / 479001600.0,     -1.0 / 87178291200.0,    1.0 / 20922789888000.0,
    -1.0 / 6402373705728000.0,
};

// An angle as k quarter turns plus a remainder high + low, |high| <= pi/4
// and |low| within half an ulp of high, with k mod 4.
struct QuarterTurns {
  double high, low;
  int quadrant;
};

// x in radians, finite. Cody-Waite reduction: k is x * 2/pi to the nearest
// integer and x - k pi/2 is taken in steps with the parts of pi/2. x - k part1
// cancels exactly; the rounding error of subtracting k part2 is recovered
// (two-sum) and kept in `low` with k part3, so the remainder is good to about
// 2^-100 however closely x approaches a multiple of pi/2.
QuarterTurns ReduceByQuarterTurns(double x) {
  if (!(std::fabs(x) < EXACT_REDUCTION_LIMIT)) x = std::fmod(x, TWO_PI_ROUNDED);
  const double k = std::floor(x * TWO_OVER_PI + 0.5);
  const double a = x - k * HALF_PI_PART1;
  const double b = -(k * HALF_PI_PART2);
  const double sum = a + b;
  const double aPart = sum - b;
  const double error = (a - aPart) + (b - (sum - aPart));
  const SplitValue remainder = ExactSum(sum, error - k * HALF_PI_PART3);
  return {remainder.high, remainder.low, static_cast<int>(k - 4.0 * std::floor(k * 0.25))};
}

// sin(h + l) for |h| <= pi/4 (a little beyond from the rounding of the count)
// by the Taylor series of sin h, h + h (z p(z)) with z = h^2, plus
// l cos h, for which 1 - z/2 is close enough.
double SineOfReduced(const QuarterTurns& q) {
  const double h = q.high;
  const double z = h * h;
  return h + (h * (z * EvaluatePolynomial(SINE_SERIES, z)) + q.low * (1.0 - 0.5 * z));
}

// cos(h + l) for |h| <= pi/4 by the Taylor series of cos h, 1 + z p(z) with
// z = h^2, less l sin h, for which h is close enough.
double CosineOfReduced(const QuarterTurns& q) {
  const double h = q.high;
  const double z = h * h;
  return 1.0 + (z * EvaluatePolynomial(COSINE_SERIES, z) - q.low * h);
}

// Coefficients of (atan t - t) / t^3 in powers of t^2, in order. The series
// is used on |t| < 9/64, where the first left-out term t^21/21 is below
// 2^-61 of the value.
static const double ARCTANGENT_SERIES[] = {
    -1.0 / 3.0, 1.0 / 5.0, -1.0 / 7.0, 1.0 / 9.0, -1.0 / 11.0, 1.0 / 13.0, -1.0 / 15.0, 1.0 / 17.0, -1.0 / 19.0,
};
constexpr double ARCTANGENT_SERIES_LIMIT = 9.0 / 64.0;

// atan t - t for |t| < 9/64, radians: the series past its first term.
double ArcTangentSeriesRest(double t) {
  const double z = t * t;
  return t * (z * EvaluatePolynomial(ARCTANGENT_SERIES, z));
}

// atan(i/32) for i = 5..32 in radians, as the nearest double and the rest of
// the true value; the rest keeps the table's rounding out of the result.
constexpr int FIRST_ARCTANGENT_NODE = 5;
constexpr double ARCTANGENT_NODES_PER_UNIT = 32.0;
static const SplitValue ARCTANGENT_OF_NODES[] = {
    {0.15499674192394097, 9.585415594114324e-18},     // 5/32
    {0.18534794999569476, 4.180692268843079e-18},     // 6/32
    {0.21535769969773805, 4.738160130078733e-19},     // 7/32
    {0.24497866312686414, 1.0698755618734451e-17},    // 8/32
    {0.2741674511196588, 8.261353575163773e-18},      // 9/32
    {0.3028848683749714, -1.1010827903001369e-17},    // 10/32
    {0.3310960767041321, -7.952610375793799e-18},     // 11/32
    {0.35877067027057225, -2.4623815582638635e-17},   // 12/32
    {0.38588266939807375, 2.378822732491941e-17},     // 13/32
    {0.4124104415973873, -1.587652227770689e-17},     // 14/32
    {0.43833655985795783, -2.494277030626541e-17},    // 15/32
    {0.4636476090008061, 2.2698777452961687e-17},     // 16/32
    {0.48833395105640554, -1.1373236189329585e-17},   // 17/32
    {0.5123894603107377, -2.5462781472855804e-17},    // 18/32
    {0.5358112379604637, -4.0637956834825575e-18},    // 19/32
    {0.5585993153435624, -5.4556305485916264e-18},    // 20/32
    {0.5807563535676704, -1.441464378193067e-17},     // 21/32
    {0.6022873461349642, 2.950430737228402e-17},      // 22/32
    {0.6231993299340659, 2.672403885140095e-17},      // 23/32
    {0.6435011087932844, 1.5834785051444286e-17},     // 24/32
    {0.6632029927060933, -3.076054864429649e-17},     // 25/32
    {0.6823165548747481, 6.943223671560008e-18},      // 26/32
    {0.7008544078844502, -1.987626234335816e-17},     // 27/32
    {0.7188299996216245, -2.1478388444456983e-17},    // 28/32
    {0.7362574289814281, 3.473937648299457e-17},      // 29/32
    {0.7531512809621944, -2.4256934659182068e-17},    // 30/32
    {0.7695264804056583, -3.704991905602721e-17},     // 31/32
    {0.7853981633974483, 3.061616997868383e-17},      // 32/32
};

// atan(t + tLow) in radians for 0 <= t <= 1 and tLow within an ulp of t,
// as a high part and a rest far below it, unrounded, so that a caller adding
// it to pi/2 or pi rounds once. Below 9/64 the series directly, tLow entering
// through the derivative 1/(1 + t^2), for which 1 - t^2 is close enough.
// Above, t is taken from the nearest node c = i/32: atan t = atan c + atan d
// with d = (t - c) / (1 + t c), |d| <= 1/64. t - c is exact, and atan d is at
// most a ninth of the result, so the roundings of d reach it at a ninth.
SplitValue ArcTangentOfRatio(double t, double tLow) {
  if (t < ARCTANGENT_SERIES_LIMIT) return {t, ArcTangentSeriesRest(t) + tLow * (1.0 - t * t)};
  const double node = std::floor(t * ARCTANGENT_NODES_PER_UNIT + 0.5);
  const double c = node / ARCTANGENT_NODES_PER_UNIT;
  const double d = ((t - c) + tLow) / (1.0 + t * c);
  const SplitValue& atanC = ARCTANGENT_OF_NODES[static_cast<int>(node) - FIRST_ARCTANGENT_NODE];
  return {atanC.high, atanC.low + (d + ArcTangentSeriesRest(d))};
}

// Below this quotient q, atan q is q to far below its last bit and the
// quotient's rounding is the result's: it needs no recovering.
constexpr double SMALLEST_RECOVERED_QUOTIENT = 0x1p-60;

// atan(n / d) in radians for 0 <= n.high <= d.high, finite d.high > 0, the
// numerator and denominator each a high part and a rest; the result as
// ArcTangentOfRatio's. The rounding of the quotient q = n.high / d.high
// would pass on to the result at 1/(1 + q^2) of its size, most of an ulp
// where atan q lies just below a power of two; so it is taken back:
// n.high - q d.high is a double, found exactly through the exact product,
// and with the rests, over d, it is q's own rest. For the exact product all
// parts are first scaled, exactly, by the power of two that brings d.high
// into [1, 2).
SplitValue ArcTangentOfQuotient(SplitValue n, SplitValue d) {
  const double q = n.high / d.high;
  if (q < SMALLEST_RECOVERED_QUOTIENT) return ArcTangentOfRatio(q, 0.0);
  const int exponent = std::ilogb(d.high);
  const double nHigh = std::scalbn(n.high, -exponent), nLow = std::scalbn(n.low, -exponent);
  const double dHigh = std::scalbn(d.high, -exponent), dLow = std::scalbn(d.low, -exponent);
  const SplitValue qd = ExactProduct(q, dHigh);
  return ArcTangentOfRatio(q, (((nHigh - qd.high) - qd.low) + (nLow - q * dLow)) / dHigh);
}

// base + a, rounded once, for |base.high| >= |a.high|: the high parts are
// added exactly and the rests after them.
double SumOfSplit(SplitValue base, SplitValue a) {
  const SplitValue highs = ExactSum(base.high, a.high);
  return highs.high + (highs.low + (base.low + a.low));
}

SplitValue Negated(SplitValue a) { return {-a.high, -a.low}; }

// The direction of the point (x, y), y >= 0 and not both 0, in [0, pi]
// radians, each coordinate a high part and a rest. The arc tangent of the
// smaller magnitude over the larger is the angle itself in the first octant
// and otherwise is taken from pi/2 or pi, with a single rounding.
double DirectionInUpperHalf(SplitValue y, SplitValue x) {
  const SplitValue xMagnitude = x.high < 0 ? Negated(x) : x;
  if (y.high <= xMagnitude.high) {
    const SplitValue a = ArcTangentOfQuotient(y, xMagnitude);
    return x.high > 0 ? a.high + a.low : SumOfSplit(PI, Negated(a));
  }
  const SplitValue a = ArcTangentOfQuotient(xMagnitude, y);
  return SumOfSplit(HALF_PI, x.high > 0 ? Negated(a) : a);
}

// sqrt(1 - x^2) for |x| <= 1 as a high part and a rest. 1 - x^2 is formed
// from the exact square to some 2^-104, so the result stays accurate near
// |x| = 1, where the difference cancels; the root's rounding is taken back
// through s - r^2, a double found exactly from the exact product.
SplitValue RootOfOneLessSquare(double x) {
  const SplitValue square = ExactProduct(x, x);
  const SplitValue difference = ExactSum(1.0, -square.high);
  const SplitValue s = ExactSum(difference.high, difference.low - square.low);
  const double root = std::sqrt(s.high);
  if (root == 0) return {0.0, 0.0};
  const SplitValue rootSquare = ExactProduct(root, root);
  return {root, (((s.high - rootSquare.high) - rootSquare.low) + s.low) / (2.0 * root)};
}

// log2(10), and log10(2) in two parts: the first with 42 significant bits,
// so that its product with a power-of-two count up to 2^11 is exact.
constexpr double LOG2_OF_10 = 3.321928094887362;
constexpr double LOG10_OF_2_HIGH = 0x1.34413509f78p-2;
constexpr double LOG10_OF_2_LOW = 2.8363394551044964e-14;
// 10^x overflows above 308.26 and is 0 below -323.7; clamped to +-400 the
// count stays where both halves of 2^k are normal numbers.
constexpr double DECIMAL_EXPONENT_BOUND = 400.0;

// Taylor coefficients of 10^r = e^(r ln 10): (ln 10)^n / n!, n = 0..14, in
// order. On |r| <= 0.151 the first left-out term is below 2^-63 of the value.
static const double POWER_OF_TEN_SERIES[] = {
    1.0,
    2.302585092994046,
    2.650949055239199,
    2.034678592293476,
    1.171255148912267,
    0.5393829291955814,
    0.2069958486968681,
    0.06808936507443707,
    0.019597694626478524,
    0.00501392883377544,
    0.0011544997789984348,
    0.00024166672554424694,
    4.6371516642572196e-05,
    8.213412535439387e-06,
    1.3508629476223687e-06,
};

// 2^k for a normal power of two, |k| <= 1022, built from its exponent field.
double PowerOfTwo(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

}  // namespace

// sin x, x in radians. Reduction by quarter turns (above), then the sine or
// cosine series of the remainder by the quadrant. Errors measured below
// 1.3 ulp for |x| < 1647099.
double Sine(double radians) {
  if (!std::isfinite(radians)) return radians - radians;
  // The reduction's sums would turn -0 into +0.
  if (radians == 0) return radians;
  const QuarterTurns q = ReduceByQuarterTurns(radians);
  switch (q.quadrant) {
    case 0: return SineOfReduced(q);
    case 1: return CosineOfReduced(q);
    case 2: return -SineOfReduced(q);
    default: return -CosineOfReduced(q);
  }
}

// cos x, x in radians; as Sine, a quarter turn on.
double Cosine(double radians) {
  if (!std::isfinite(radians)) return radians - radians;
  const QuarterTurns q = ReduceByQuarterTurns(radians);
  switch (q.quadrant) {
    case 0: return CosineOfReduced(q);
    case 1: return -SineOfReduced(q);
    case 2: return -CosineOfReduced(q);
    default: return SineOfReduced(q);
  }
}

// asin x = atan2(x, sqrt(1 - x^2)), radians, the cosine sqrt(1 - x^2) in
// two parts: rounded, it and its argument would pass their roundings on to
// the result as the quotient's does, the three together 1.6 ulp at some
// arguments. Errors bounded as ArcTangent2's, measured below 0.66 ulp.
double ArcSine(double x) {
  if (!(std::fabs(x) <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  const double angle = DirectionInUpperHalf({std::fabs(x), 0.0}, RootOfOneLessSquare(x));
  return std::signbit(x) ? -angle : angle;
}

// acos x = atan2(sqrt(1 - x^2), x), radians; as ArcSine.
double ArcCosine(double x) {
  if (!(std::fabs(x) <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return DirectionInUpperHalf(RootOfOneLessSquare(x), {x, 0.0});
}

// atan2(y, x) in radians: the direction in the upper half-plane of (x, |y|),
// and y's sign bit the half. The roundings left (the last one, those of the
// reduction by the table, at most a ninth of the result, and of adding the
// rests) bound the error near 0.77 ulp; measured below 0.66 ulp.
double ArcTangent2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  // Of infinite coordinates only which of them are infinite matters.
  if (std::isinf(x) || std::isinf(y)) {
    x = std::copysign(std::isinf(x) ? 1.0 : 0.0, x);
    y = std::copysign(std::isinf(y) ? 1.0 : 0.0, y);
  }
  const double angle =
      y == 0 ? (std::signbit(x) ? PI.high : 0.0) : DirectionInUpperHalf({std::fabs(y), 0.0}, {x, 0.0});
  return std::signbit(y) ? -angle : angle;
}

// 10^x. x = k log10(2) + r with k to the nearest integer and r taken in two
// steps with the parts of log10(2), |r| <= 0.151; then 10^r by its Taylor
// series, scaled by 2^k in two exact halves so that overflow and underflow
// come out of the last multiplication alone. Errors measured below 1.3 ulp
// for normal results.
double PowerOfTen(double x) {
  if (std::isnan(x)) return x;
  if (x > DECIMAL_EXPONENT_BOUND) x = DECIMAL_EXPONENT_BOUND;
  if (x < -DECIMAL_EXPONENT_BOUND) x = -DECIMAL_EXPONENT_BOUND;
  const double k = std::floor(x * LOG2_OF_10 + 0.5);
  const double r = (x - k * LOG10_OF_2_HIGH) - k * LOG10_OF_2_LOW;
  const int firstHalf = static_cast<int>(k) / 2;
  const int secondHalf = static_cast<int>(k) - firstHalf;
  return EvaluatePolynomial(POWER_OF_TEN_SERIES, r) * PowerOfTwo(firstHalf) * PowerOfTwo(secondHalf);
}
