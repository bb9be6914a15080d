// The elementary functions of the astronomy engine, built from IEEE-754 basic
// operations (+ - * /), square root, floor, exact remainders and exact scaling
// by powers of two alone. Each of those is correctly rounded on every IEEE
// platform, so the same sequence of them gives the same bits on every
// platform; the C library's sin, atan2, pow and friends differ in their last
// bits from one run-time to the next, and the engine's printed results must
// not. The build keeps the compiler from fusing a multiplication and an
// addition into one rounding (-ffp-contract=off), which would change them.
#pragma once

// Accuracy is stated in units in the last place (ulp) of the exact result;
// a correctly rounded result would be within 0.5.

// sin x, x in radians, any finite x. Within 1.5 ulp for |x| < 1647099
// (2^20 quarter turns); beyond, the absolute error grows as |x| * 2^-54.
// Infinities and NaN give NaN.
double Sine(double radians);

// cos x, x in radians; range and accuracy as Sine.
double Cosine(double radians);

// The angle in [-pi/2, pi/2] whose sine is x, within 1 ulp; NaN outside
// [-1, 1].
double ArcSine(double x);

// The angle in [0, pi] whose cosine is x, within 1 ulp; NaN outside [-1, 1].
double ArcCosine(double x);

// The direction of the point (x, y) in radians, in [-pi, pi], with the
// quadrant and signed-zero rules of the C library's atan2: y = +-0 gives +-0
// for x > 0 or x = +0 and +-pi for x < 0 or x = -0; infinities give multiples
// of pi/4. NaN in either argument gives NaN. Within 1 ulp.
double ArcTangent2(double y, double x);

// 10 to the power x, within 1.5 ulp for normal results: +inf above 308.25,
// 0 below -324, NaN for NaN.
double PowerOfTen(double x);
