/*
 * Scales sphere detail to the drawing area and manages the display lists, with 0 standing for no
 * list.
 */
#include "screensaver/render/sphere_lists.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

double TessellationShare(int smallerSidePixels) {
  if (smallerSidePixels >= DESIGNED_TESSELLATION_SIDE_PIXELS) return 1.0;
  return std::sqrt(std::max(smallerSidePixels, 1) / static_cast<double>(DESIGNED_TESSELLATION_SIDE_PIXELS));
}

// A 180-pixel side gives share 0.5, so 16 becomes 8; the inner max keeps the clamp's bounds
// ordered when `designed` is below 4.
int ScaledTessellation(int designed, double share) {
  const int needed = static_cast<int>(std::ceil(designed * share / 4.0)) * 4;
  return std::clamp(needed, 4, std::max(designed, 4));
}

GLuint CompileSphere(GLUquadric* quadric, double radius, int slices, int stacks) {
  const GLuint list = glGenLists(1);
  if (list == 0) return 0;
  glNewList(list, GL_COMPILE);
  gluSphere(quadric, radius, slices, stacks);
  glEndList();
  return list;
}

// Zeroing the caller's name makes a repeated call harmless.
void FreeList(GLuint& list) {
  if (list != 0) glDeleteLists(list, 1);
  list = 0;
}
