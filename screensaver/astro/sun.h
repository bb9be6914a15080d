// The Sun's geometric place: mean longitude plus a Fourier series in the mean
// anomalies of the Earth, Venus, Mars, Jupiter and Saturn, a long-period term
// and four lunar terms; the distance from a parallel series for its common
// logarithm. Referred to the mean equinox of date; the Sun's latitude is taken
// as zero. Add the nutation in longitude for the apparent place.
#pragma once

// Geometric ecliptic longitude at `days` since J2000.0 (UT), degrees in [0, 360).
double SunLongitude(double days);

// Earth-Sun distance at `days` since J2000.0, astronomical units.
double SunDistance(double days);

// Mean longitude L0 at `days` since J2000.0, degrees in [0, 360).
double SunMeanLongitude(double days);
