// Nutation (IAU 1980, 106 terms), the true obliquity of the ecliptic and the
// Greenwich apparent sidereal time. An older 1900-epoch obliquity with its own
// nutation series serves only the equation of the equinoxes.
// All arguments are days since J2000.0 in UT, used as the dynamical argument.
#pragma once

#include "time_scales.h"

// Nutation in longitude, delta psi, arcseconds, by the IAU 1980 series
// (Seidelmann 1982) with UT as its time argument.
double NutationInLongitude(double days);

// Nutation in obliquity, delta epsilon, arcseconds.
double NutationInObliquity(double days);

// IAU mean obliquity plus the nutation in obliquity, degrees in [0, 360).
double TrueObliquity(double days);

// Nutation in obliquity of the 1900-epoch series (40 terms), arcseconds.
double NutationInObliquity1900(double days);

// Obliquity of the 1900-epoch expressions with their nutation, degrees in [0, 360).
double TrueObliquity1900(double days);

// Greenwich mean sidereal time at a 0h UT instant `days0`, seconds of time,
// not reduced (IAU 1982: Aoki et al. 1982, Astron. Astrophys. 105, 359).
double MeanSiderealTimeAtMidnight(double days0);

// Greenwich apparent sidereal time of the record's moment (UT fields, any
// range), hours in [0, 24): mean sidereal time at 0h of the record's date plus
// the equation of the equinoxes plus the sidereal hours since. Written into
// moment.siderealHours; the other fields are left as they were.
void ComputeSiderealTime(CalendarRecord& moment);

// Greenwich apparent sidereal time at `days` since J2000.0 (UT, any sign),
// hours in [0, 24), split at the preceding 0h UT instant.
double SiderealTimeFromDays(double days);
