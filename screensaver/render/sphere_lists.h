// Spheres compiled into display lists: the scene's spheres keep their shape
// from frame to frame, so each is tessellated once and replayed, rather than
// sent to the GL vertex by vertex in every frame.
#pragma once

#include <GL/glu.h>

// A new display list holding the quadric's sphere (its draw style, normals
// and texture coordinates); 0 when the GL has no list to give.
GLuint CompileSphere(GLUquadric* quadric, double radius, int slices, int stacks);

// The spheres' slice and stack counts are designed for a drawing area whose
// smaller side is this long or longer.
inline constexpr int DESIGNED_TESSELLATION_SIDE_PIXELS = 720;

// A circle of radius r pixels drawn as n segments strays from its true
// outline by up to r (1 - cos(pi / n)), about r pi^2 / (2 n^2): the counts
// that keep that stray no larger than at the designed size shrink with the
// square root of the size. The share of the designed counts a drawing area
// whose smaller side is `smallerSidePixels` long needs: 1 at the designed
// size and above, less below it (a core a pixel across needs no 16 x 16
// sphere).
double TessellationShare(int smallerSidePixels);

// `designed` slices or stacks at `share` of the designed size, rounded up to
// a multiple of 4 (a sphere keeps its quarters' seams), and never fewer than 4.
int ScaledTessellation(int designed, double share);

// Deletes the list, if there is one, and forgets its name.
void FreeList(GLuint& list);
