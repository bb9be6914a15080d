// The Moon's geocentric place: trigonometric series in the lunar fundamental
// arguments l, l', F, D with coefficients in arcseconds; 60 longitude terms
// added to the mean longitude, 45 latitude terms, and 60 parallax terms that
// share the longitude's arguments. Referred to the mean equinox of date; add
// the nutation in longitude for the apparent place.
#pragma once

// Geometric ecliptic longitude at `days` since J2000.0 (UT), degrees in [0, 360).
double MoonLongitude(double days);

// Ecliptic latitude, degrees, north positive (within about +-5.3 degrees; a
// southern latitude stays negative).
double MoonLatitude(double days);

// Equatorial horizontal parallax, degrees (about 0.9 to 1.0).
double MoonParallax(double days);

// Mean longitude L' (equal to F + Omega term by term), degrees in [0, 360).
double MoonMeanLongitude(double days);
