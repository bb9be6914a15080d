// Spheres compiled into display lists: the scene's spheres keep their shape
// from frame to frame, so each is tessellated once and replayed, rather than
// sent to the GL vertex by vertex in every frame.
#pragma once

#include <GL/glu.h>

// A new display list holding the quadric's sphere (its draw style, normals
// and texture coordinates); 0 when the GL has no list to give.
GLuint CompileSphere(GLUquadric* quadric, double radius, int slices, int stacks);

// Deletes the list, if there is one, and forgets its name.
void FreeList(GLuint& list);
