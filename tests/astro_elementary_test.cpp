// The engine's own sine, cosine, arc sine, arc cosine, atan2 and power of ten
// against the C library's long double functions (11 more bits than double),
// over tables of argument ranges with the tolerance in units in the last
// place stated beside each (the worst seen: sine, cosine and 10^x 1.3; atan2,
// arc sine and arc cosine 0.66), over random arguments and those at the
// edges of the arc tangent's reduction; against exact references for the
// arguments where the arc functions once erred most; and the special values
// of the quadrant rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "screensaver/astro/elementary.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr long double PI_L = 3.141592653589793238462643383279502884L;

// The error of `value` in units of the last place of the double nearest to
// the reference (the spacing above it; the smallest normal spacing for
// subnormal references).
long double UlpError(double value, long double reference) {
  const double nearest = std::fabs(static_cast<double>(reference));
  const double spacing =
      std::max(std::nextafter(nearest, INF) - nearest, std::numeric_limits<double>::min() * 0x1p-52);
  return std::fabs(static_cast<long double>(value) - reference) / spacing;
}

// Arguments spread over [low, high] by the golden-ratio sequence: no two
// close together, both ends approached.
constexpr int POINTS_PER_RANGE = 20000;
double SpreadPoint(double low, double high, int i) {
  const double fraction = std::fmod(i * 0.6180339887498949, 1.0);
  return low + (high - low) * fraction;
}

// The tolerance of arc sine, arc cosine and atan2: the worst seen, 0.66 ulp,
// and a little room.
constexpr double ARC_TOLERANCE_ULP = 0.7;

// Random bits by xorshift64 from a fixed seed: the same arguments with every
// compiler and standard library, as long as each draw is a statement of its
// own (the order of a call's arguments is the compiler's choice).
struct RandomBits {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
};
std::uint64_t NextBits(RandomBits& random) {
  random.state ^= random.state << 13;
  random.state ^= random.state >> 7;
  random.state ^= random.state << 17;
  return random.state;
}
// In [0, 1), on the 2^-53 grid.
double NextFraction(RandomBits& random) { return static_cast<double>(NextBits(random) >> 11) * 0x1p-53; }
// In [low, high], whole numbers.
int NextWhole(RandomBits& random, int low, int high) {
  return low + static_cast<int>(NextBits(random) % static_cast<std::uint64_t>(high - low + 1));
}
double NextSign(RandomBits& random) { return NextBits(random) >> 63 ? -1.0 : 1.0; }

// `x` and the `count` doubles on either side of it.
void AddNeighbours(std::vector<double>& arguments, double x, int count) {
  double below = x, above = x;
  arguments.push_back(x);
  for (int i = 0; i < count; ++i) {
    below = std::nextafter(below, -INF);
    above = std::nextafter(above, INF);
    arguments.push_back(below);
    arguments.push_back(above);
  }
}

// The ratios at which the arc tangent changes its way of working: 2^-60,
// below which the quotient's rounding is left alone; 9/64, where the series
// gives way to the table; the table's nodes i/32 and the midpoints between
// them, where the node changes; 1, the octant's edge.
std::vector<double> ArcTangentEdges() {
  std::vector<double> edges = {0x1p-60, 9.0 / 64};
  for (int i = 5; i <= 32; ++i) edges.push_back(i / 32.0);
  for (int i = 11; i <= 63; i += 2) edges.push_back(i / 64.0);
  return edges;
}

struct OneArgumentRange {
  const char* what;
  double (*function)(double);
  long double (*reference)(long double);
  double low, high;
  double toleranceUlp;
};

long double SinL(long double x) { return std::sin(x); }
long double CosL(long double x) { return std::cos(x); }
long double AsinL(long double x) { return std::asin(x); }
long double AcosL(long double x) { return std::acos(x); }
long double PowerOfTenL(long double x) { return std::pow(10.0L, x); }

// Multiples of pi/4 and pi/2 as doubles, where the remainder of the
// reduction is smallest against the argument.
constexpr double QUARTER = 0.7853981633974483;
constexpr double HALF = 1.5707963267948966;

TEST(Elementary, OneArgumentFunctionsOverRanges) {
#ifdef _WIN32
  // MinGW-w64's long double sine and cosine are the x87 instructions, whose
  // pi has 66 bits, and its arc sine loses some 18 bits near +-1: off by up to
  // 1e9 ulp here, too far to judge by. The bits are the Linux ones anyway.
  GTEST_SKIP() << "no accurate long double reference in this run-time";
#endif
  const OneArgumentRange ranges[] = {
      {"sin tiny", Sine, SinL, -1e-8, 1e-8, 1.5},
      {"cos tiny", Cosine, CosL, -1e-8, 1e-8, 1.5},
      {"sin within pi/4", Sine, SinL, -QUARTER, QUARTER, 1.5},
      {"cos within pi/4", Cosine, CosL, -QUARTER, QUARTER, 1.5},
      {"sin around pi/4", Sine, SinL, QUARTER - 1e-6, QUARTER + 1e-6, 1.5},
      {"cos around 3 pi/4", Cosine, CosL, 3 * QUARTER - 1e-6, 3 * QUARTER + 1e-6, 1.5},
      {"sin around pi", Sine, SinL, 2 * HALF - 1e-9, 2 * HALF + 1e-9, 1.5},
      {"cos around pi/2", Cosine, CosL, HALF - 1e-9, HALF + 1e-9, 1.5},
      {"cos around -3 pi/2", Cosine, CosL, -3 * HALF - 1e-9, -3 * HALF + 1e-9, 1.5},
      {"sin around 41 pi", Sine, SinL, 82 * HALF - 1e-7, 82 * HALF + 1e-7, 1.5},
      {"cos around 101 pi/2", Cosine, CosL, 101 * HALF - 1e-7, 101 * HALF + 1e-7, 1.5},
      {"sin of the series' angles", Sine, SinL, -700, 700, 1.5},
      {"cos of the series' angles", Cosine, CosL, -700, 700, 1.5},
      {"sin up to the exact limit", Sine, SinL, 1e5, 1647098, 1.5},
      {"cos up to the exact limit", Cosine, CosL, -1647098, -1e5, 1.5},
      {"asin tiny", ArcSine, AsinL, -1e-8, 1e-8, ARC_TOLERANCE_ULP},
      {"asin whole", ArcSine, AsinL, -1, 1, ARC_TOLERANCE_ULP},
      {"acos whole", ArcCosine, AcosL, -1, 1, ARC_TOLERANCE_ULP},
      {"asin near 1", ArcSine, AsinL, 1 - 1e-6, 1, ARC_TOLERANCE_ULP},
      {"asin near -1", ArcSine, AsinL, -1, -1 + 1e-6, ARC_TOLERANCE_ULP},
      {"acos near 1", ArcCosine, AcosL, 1 - 1e-9, 1, ARC_TOLERANCE_ULP},
      {"acos near -1", ArcCosine, AcosL, -1, -1 + 1e-9, ARC_TOLERANCE_ULP},
      {"acos near 0", ArcCosine, AcosL, -1e-3, 1e-3, ARC_TOLERANCE_ULP},
      {"10^x of the solar distance", PowerOfTen, PowerOfTenL, -0.02, 0.02, 1.5},
      {"10^x within a decade", PowerOfTen, PowerOfTenL, -1, 1, 1.5},
      {"10^x of normal results", PowerOfTen, PowerOfTenL, -307, 308, 1.5},
  };
  for (const OneArgumentRange& range : ranges) {
    long double worst = 0;
    double worstArgument = 0;
    for (int i = 0; i < POINTS_PER_RANGE; ++i) {
      const double x = SpreadPoint(range.low, range.high, i);
      const long double error = UlpError(range.function(x), range.reference(x));
      if (error > worst) worst = error, worstArgument = x;
    }
    EXPECT_LE(worst, range.toleranceUlp) << range.what << " at " << worstArgument;
  }
}

// Beyond the exact reduction the remainder by the rounded 2 pi is off by up
// to |x| * 2^-54, and so is the result.
TEST(Elementary, SineAndCosineBeyondTheExactLimitStayClose) {
  for (int i = 0; i < POINTS_PER_RANGE; ++i) {
    const double x = SpreadPoint(2e6, 1e12, i);
    const long double bound = x * 0x1p-53L;
    EXPECT_NEAR(static_cast<long double>(Sine(x)), std::sin(static_cast<long double>(x)), bound) << x;
    EXPECT_NEAR(static_cast<long double>(Cosine(x)), std::cos(static_cast<long double>(x)), bound) << x;
  }
}

// Directions all round the circle, at tiny, unit and huge scales, and ratios
// around the borders of the arc tangent's table and series.
TEST(Elementary, ArcTangent2AllRound) {
  const double scales[] = {1e-300, 1e-20, 1.0, 3.5e7, 1e300};
  for (double scale : scales) {
    long double worst = 0;
    for (int i = 0; i < POINTS_PER_RANGE; ++i) {
      const long double theta = SpreadPoint(-3.2, 3.2, i);
      const double y = static_cast<double>(std::sin(theta) * scale);
      const double x = static_cast<double>(std::cos(theta) * scale);
      worst = std::max(worst, UlpError(ArcTangent2(y, x), std::atan2(static_cast<long double>(y), x)));
    }
    EXPECT_LE(worst, ARC_TOLERANCE_ULP) << "scale " << scale;
  }
  const double borders[] = {9.0 / 64, 11.0 / 64, 0.5 + 1.0 / 64, 1 - 1.0 / 64, 1};
  for (double border : borders) {
    for (int i = 0; i < POINTS_PER_RANGE; ++i) {
      const double t = SpreadPoint(border - 1e-6, border + 1e-6, i);
      for (double x : {1.0, -1.0}) {
        for (double y : {t, -t, 1 / t, -1 / t}) {
          ASSERT_LE(UlpError(ArcTangent2(y, x), std::atan2(static_cast<long double>(y), x)), ARC_TOLERANCE_ULP)
              << y << ", " << x;
        }
      }
    }
  }
}

// Arc sine and arc cosine at random arguments over [-1, 1] and over sixty
// octaves towards 0 and towards +-1; at the arguments whose sine over cosine,
// or cosine over sine, lies on the arc tangent's edges, and a few doubles
// either side; at the doubles next to +-1 and 0, subnormals among them.
TEST(Elementary, ArcSineAndArcCosineAtRandomAndAtTheEdges) {
#ifdef _WIN32
  GTEST_SKIP() << "no accurate long double arc sine in this run-time";
#endif
  std::vector<double> arguments;
  RandomBits random;
  for (int i = 0; i < 100000; ++i) {
    arguments.push_back(2 * NextFraction(random) - 1);
    const double fraction = NextFraction(random);
    const double octaves = std::ldexp(0.5 + 0.5 * fraction, -NextWhole(random, 0, 59));
    const double towardsZeroSign = NextSign(random);
    arguments.push_back(towardsZeroSign * octaves);
    const double towardsOneSign = NextSign(random);
    arguments.push_back(towardsOneSign * (1 - octaves));
  }
  for (double edge : ArcTangentEdges()) {
    const double hypotenuse = std::sqrt(1 + edge * edge);
    for (double x : {edge / hypotenuse, 1 / hypotenuse}) {
      AddNeighbours(arguments, x, 4);
      AddNeighbours(arguments, -x, 4);
    }
  }
  for (double x : {1.0, -1.0, 0.0, 0x1p-1022, -0x1p-1022}) AddNeighbours(arguments, x, 16);
  long double worstSine = 0, worstCosine = 0;
  double worstSineAt = 0, worstCosineAt = 0;
  for (double x : arguments) {
    // Some neighbours of +-1 are beyond the domain.
    if (std::fabs(x) > 1) continue;
    const long double sineError = UlpError(ArcSine(x), std::asin(static_cast<long double>(x)));
    const long double cosineError = UlpError(ArcCosine(x), std::acos(static_cast<long double>(x)));
    if (sineError > worstSine) worstSine = sineError, worstSineAt = x;
    if (cosineError > worstCosine) worstCosine = cosineError, worstCosineAt = x;
  }
  EXPECT_LE(worstSine, ARC_TOLERANCE_ULP) << "asin at " << std::hexfloat << worstSineAt;
  EXPECT_LE(worstCosine, ARC_TOLERANCE_ULP) << "acos at " << std::hexfloat << worstCosineAt;
}

// atan2 at random points anywhere in the double range whose coordinates are
// up to 2^64 apart, and at the points whose ratio, either way round, lies on
// the arc tangent's edges or a few doubles from them, in all four quadrants,
// at tiny, unit and huge scales.
TEST(Elementary, ArcTangent2AtRandomAndAtTheEdges) {
  struct Point {
    double y, x;
  };
  std::vector<Point> points;
  RandomBits random;
  for (int i = 0; i < 200000; ++i) {
    const int xExponent = NextWhole(random, -1000, 950);
    const int yExponent = xExponent + NextWhole(random, -64, 64);
    const double xSign = NextSign(random), xFraction = NextFraction(random);
    const double ySign = NextSign(random), yFraction = NextFraction(random);
    points.push_back({ySign * std::ldexp(1 + yFraction, yExponent), xSign * std::ldexp(1 + xFraction, xExponent)});
  }
  for (double edge : ArcTangentEdges()) {
    std::vector<double> ratios;
    AddNeighbours(ratios, edge, 4);
    for (double ratio : ratios) {
      for (double scale : {0x1p-1000, 1.0, 0x1p+1000}) {
        for (double ySign : {1.0, -1.0}) {
          for (double xSign : {1.0, -1.0}) {
            points.push_back({ySign * ratio * scale, xSign * scale});
            points.push_back({ySign * scale, xSign * ratio * scale});
          }
        }
      }
    }
  }
  long double worst = 0;
  Point worstAt = {0, 0};
  for (const Point& p : points) {
    const long double error = UlpError(ArcTangent2(p.y, p.x), std::atan2(static_cast<long double>(p.y), p.x));
    if (error > worst) worst = error, worstAt = p;
  }
  EXPECT_LE(worst, ARC_TOLERANCE_ULP) << "atan2 at " << std::hexfloat << worstAt.y << ", " << worstAt.x;
}

// Where the arc functions were furthest off (up to 2.4 ulp) when the cosine
// and the quotient were rounded before the arc tangent saw them, against
// their values from mpmath 1.3.0 at 300 bits, as the nearest double and the
// rest. These need no long double, and run in every run-time.
TEST(Elementary, ArcFunctionsAgainstExactValues) {
  const struct Case {
    const char* what;
    double value, exactHigh, exactLow;
  } cases[] = {
      {"asin -0x1.db67873a77602p-2", ArcSine(-0x1.db67873a77602p-2), -0x1.ee637812da210p-2, 0x1.3979311d85fcfp-60},
      {"asin 0x1.f0f50a0be7fbdp-3", ArcSine(0x1.f0f50a0be7fbdp-3), 0x1.f5f7d1e9e1c56p-3, 0x1.8f6433b4e8285p-57},
      {"acos 0x1.f01e832b9c34bp-1", ArcCosine(0x1.f01e832b9c34bp-1), 0x1.ff6acb0eb71acp-3, -0x1.50682e9534603p-58},
      {"atan2 -0x1.85ff7703112ep-4, 0x1.843a19b832bccp-1", ArcTangent2(-0x1.85ff7703112ep-4, 0x1.843a19b832bccp-1),
       -0x1.ffa853c3f746fp-4, 0x1.bd1a6e457c5fcp-58},
  };
  for (const Case& c : cases) {
    const double spacing = std::nextafter(std::fabs(c.exactHigh), INF) - std::fabs(c.exactHigh);
    EXPECT_LE(std::fabs((c.value - c.exactHigh) - c.exactLow) / spacing, ARC_TOLERANCE_ULP) << c.what;
  }
}

TEST(Elementary, SpecialValues) {
  const double pi = 3.141592653589793, halfPi = 1.5707963267948966, quarterPi = 0.7853981633974483;
  const double threeQuarterPi = 2.356194490192345;
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      {"sin +0", Sine(0.0), 0.0},
      {"sin -0", Sine(-0.0), -0.0},
      {"cos +-0", Cosine(-0.0), 1.0},
      {"asin -0", ArcSine(-0.0), -0.0},
      {"asin 1", ArcSine(1), halfPi},
      {"asin -1", ArcSine(-1), -halfPi},
      {"acos 1", ArcCosine(1), 0.0},
      {"acos -1", ArcCosine(-1), pi},
      {"acos 0", ArcCosine(0), halfPi},
      {"atan2(+0, +0)", ArcTangent2(0.0, 0.0), 0.0},
      {"atan2(-0, +0)", ArcTangent2(-0.0, 0.0), -0.0},
      {"atan2(+0, -0)", ArcTangent2(0.0, -0.0), pi},
      {"atan2(-0, -0)", ArcTangent2(-0.0, -0.0), -pi},
      {"atan2(+0, -1)", ArcTangent2(0.0, -1), pi},
      {"atan2(-0, -1)", ArcTangent2(-0.0, -1), -pi},
      {"atan2(-0, 1)", ArcTangent2(-0.0, 1), -0.0},
      {"atan2(1, +0)", ArcTangent2(1, 0.0), halfPi},
      {"atan2(-1, -0)", ArcTangent2(-1, -0.0), -halfPi},
      {"atan2(1, 1)", ArcTangent2(1, 1), quarterPi},
      {"atan2(-1, -1)", ArcTangent2(-1, -1), -threeQuarterPi},
      {"atan2(1, inf)", ArcTangent2(1, INF), 0.0},
      {"atan2(1, -inf)", ArcTangent2(1, -INF), pi},
      {"atan2(-inf, 5)", ArcTangent2(-INF, 5), -halfPi},
      {"atan2(inf, inf)", ArcTangent2(INF, INF), quarterPi},
      {"atan2(-inf, -inf)", ArcTangent2(-INF, -INF), -threeQuarterPi},
      {"10^0", PowerOfTen(0), 1.0},
      {"10^-0", PowerOfTen(-0.0), 1.0},
      {"10^309", PowerOfTen(309), INF},
      {"10^1e300", PowerOfTen(1e300), INF},
      {"10^-400", PowerOfTen(-400), 0.0},
      {"10^-inf", PowerOfTen(-INF), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(std::signbit(c.value), std::signbit(c.expected)) << c.what;
  }
  // Outside the domains.
  const double notANumber[] = {Sine(INF),        Cosine(-INF),         Sine(NOT_A_NUMBER), ArcSine(1.0000000000000002),
                               ArcSine(-2),      ArcCosine(INF),       ArcCosine(-1.5),    ArcTangent2(NOT_A_NUMBER, 1),
                               ArcTangent2(1, NOT_A_NUMBER), PowerOfTen(NOT_A_NUMBER)};
  for (double value : notANumber) EXPECT_TRUE(std::isnan(value)) << value;
}

// Whole decades, the exact ones among them (up to 10^22) included, within
// 1.5 ulp; results below the normal range keep a sensible value.
TEST(Elementary, PowerOfTenOfWholeDecades) {
  for (int n = -307; n <= 308; ++n) EXPECT_LE(UlpError(PowerOfTen(n), std::pow(10.0L, n)), 1.5) << n;
  EXPECT_NEAR(PowerOfTen(-320) / 1e-320, 1, 1e-3);
}

}  // namespace
