#include "screensaver/render/sphere_lists.h"

#include <GL/gl.h>

GLuint CompileSphere(GLUquadric* quadric, double radius, int slices, int stacks) {
  const GLuint list = glGenLists(1);
  if (list == 0) return 0;
  glNewList(list, GL_COMPILE);
  gluSphere(quadric, radius, slices, stacks);
  glEndList();
  return list;
}

void FreeList(GLuint& list) {
  if (list != 0) glDeleteLists(list, 1);
  list = 0;
}
