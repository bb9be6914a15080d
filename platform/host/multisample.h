// Anti-aliasing for the host's own window: find out whether the GL driver
// offers multisampled pixel formats and pick one. The host asks once per
// process, before it makes its own window, and never in preview or for a
// window it is given (there the window decides). Each window system has its
// own: GLX configurations on X11, WGL pixel formats on Windows.
#pragma once

// What the chooser found, for the host to build its window on.
struct MultisampleFormat {
  bool multisampleFound = false;
  // The chosen format as the window system names it (GLX_FBCONFIG_ID, the
  // WGL pixel format index); meaningful only when found.
  int multisampleFormat = 0;
  // Samples per pixel of the chosen format, read back from it: a request for
  // 2 may be answered with more.
  int samples = 0;
};

// Whether the window system's extension list for the current context names
// `name` as a whole word (GL_EXTENSIONS when that list is missing or empty).
// False without a current context.
bool HasWindowSystemExtension(const char* name);

// Asks for a window format with 24-bit colour, 8-bit alpha, a 16-bit depth
// buffer, no stencil, double buffering, full acceleration and 4 samples, else
// 2. Records the outcome in *format and returns whether one was found. Needs
// a current context (the host makes a throw-away one).
bool ChooseMultisampleFormat(MultisampleFormat* format);
