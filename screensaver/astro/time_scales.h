// Time argument, fundamental arguments and coordinate transformations of the
// astronomy engine. Everything here is Universal Time: no Delta T is applied,
// so one day count serves as the argument of every series.
#pragma once

// Degree/radian factors built on pi rounded to single precision
// (3.1415927410125732). The engine converts with these everywhere except in
// the nutation series, which use the exact factor.
inline constexpr double PI_F = 3.1415927410125732;
inline constexpr double RAD_PER_DEG_F = PI_F / 180.0;  // 0.017453293005625408
inline constexpr double DEG_PER_RAD_F = 180.0 / PI_F;  // 57.29577791868205
inline constexpr double RAD_PER_DEG = 0.017453292519943295;

inline constexpr double J2000_JULIAN_DATE = 2451545.0;
inline constexpr double DAYS_PER_JULIAN_CENTURY = 36525.0;
inline constexpr double ARCSEC_PER_DEG = 3600.0;

// A moment as calendar fields in Universal Time. Any field may be fractional,
// negative or beyond its usual range: DaysSinceJ2000 adds them linearly, and
// NormalizeCalendarRecord brings them back into calendar ranges.
struct CalendarRecord {
  double year = 0;           // astronomical numbering
  double month = 0;          // 1 = January
  double day = 0;            // day of the month
  double hour = 0;
  double minute = 0;
  double second = 0;
  double siderealHours = 0;  // output of ComputeSiderealTime: Greenwich apparent sidereal time, hours
};

// The observer: degrees, north and east positive.
struct ObserverLocation {
  double latitude = 0;
  double longitude = 0;
};

// Days since J2000.0 (Julian date - 2451545.0) of a calendar record in UT, by
// the integer Julian day number algorithm counted from March of the year -4800.
// Dates from 1582 October 15 on are Gregorian, earlier ones Julian.
// Month, day, hour, minute and second are linear counts, so "hour -3 on day d"
// is 21:00 on day d - 1.
double DaysSinceJ2000(const CalendarRecord& moment);

// An angle in degrees reduced to [0, 360): the remainder keeps the dividend's
// sign and a negative remainder is raised by 360.
double NormalizeDegrees(double degrees);

// The fundamental (Delaunay) arguments of the IAU 1980 nutation theory
// (Seidelmann 1982, Celest. Mech. 27, 79) at `days` since J2000.0 (UT),
// degrees in [0, 360): l, l', F, D and the longitude of the Moon's ascending
// node.
double MoonMeanAnomaly(double days);
double SunMeanAnomaly(double days);
double MoonArgumentOfLatitude(double days);
double MoonMeanElongation(double days);
double MoonNodeLongitude(double days);

// Ecliptic longitude and latitude (degrees, in place) to right ascension in
// [0, 360) and declination in [-90, 90] for the obliquity `obliquity` (degrees).
void EclipticToEquatorial(double& longitude, double& latitude, double obliquity);

// Right ascension and declination (degrees, in place) to azimuth in [0, 360),
// counted from the south toward the west, and geocentric altitude in
// [-90, 90], for the local sidereal angle `localSiderealDegrees` and the
// observer's latitude (degrees, north positive). No refraction, no parallax.
void EquatorialToHorizontal(double& rightAscension, double& declination,
                            double localSiderealDegrees, double latitude);

// Turns the coordinate frame (not the vector) by `degrees` about the axis 'x',
// 'y' or 'z'; any other axis code sets the vector to zero.
void RotateAboutAxis(double& x, double& y, double& z, double degrees, char axis);
