// Anti-aliasing for the host's own window: find out whether the GL driver
// offers multisampled framebuffer configurations and pick one. The host asks
// once per process, before it makes its own window, and never in preview or
// for a window it is given (there the window's visual decides).
#pragma once

// What the chooser found, for the host to build its window on.
struct MultisampleFormat {
  bool multisampleFound = false;
  // The chosen configuration's GLX_FBCONFIG_ID; meaningful only when found.
  int multisampleFormat = 0;
  // Samples per pixel of the chosen configuration, read back from it: a
  // request for 2 may be answered with more.
  int samples = 0;
};

// Whether the GLX extension list of the current context's screen names `name`
// (GL_EXTENSIONS when that list is empty). False without a current context.
bool HasWglExtension(const char* name);

// Asks the current context's screen for a window configuration with 24-bit
// colour, 8-bit alpha, a 16-bit depth buffer, no stencil, double buffering and
// 4 samples, else 2, leaving out configurations marked slow; on a renderer the
// driver calls unaccelerated (a software rasteriser) it finds none. Records
// the outcome in *format and returns whether one was found. Needs a current
// context (the host makes a throw-away one).
bool ChooseMultisampleFormat(MultisampleFormat* format);
