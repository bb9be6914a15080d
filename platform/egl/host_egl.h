// The offscreen host: the scene renders into an image in memory instead of a
// window, for velmora-snapshot, the rendering tests and the frame benchmark.
// It needs no display server: EGL on Mesa's surfaceless platform, a desktop
// OpenGL compatibility context and a framebuffer object of the image's size.
//
// It keeps the order and the guarantees of platform/host/host.h, with the
// image as the window drawn into. Time is simulated: each frame
// stands for one 32 ms tick of the frame timer, and before a frame callback
// the host runs every tick of the program's thread timer that has fallen due
// by then. At the program's own period of 32 ms that is exactly one tick
// before each frame. glFinish stands for the buffer swap; there is one colour
// buffer, so a frame that draws nothing (an odd frame in preview) leaves the
// previous picture in place.
//
// One host per process at a time; all calls from the thread that opened it.
#pragma once

#include <string>
#include <vector>

struct OffscreenOptions {
  int width = 1280;
  int height = 720;
  bool preview = false;
  // What GetDrawingAreaScale answers: the desktop scale the picture is
  // drawn for, 1 or more.
  double scale = 1;
  // 0: single-sampled. Otherwise the multisample count of the colour and
  // depth buffers (at least 2, at most what the GL offers); the picture is
  // resolved to one sample per pixel when it is read.
  int samples = 0;
};

// Calls the program's provideConfig (SetHostProgram), then sets up the display, the context and the
// framebuffer, and leaves the context current. On failure everything is
// released again and *error says what failed.
bool OpenOffscreenHost(const OffscreenOptions& options, std::string* error);

// Draws `frames` frames. The first call runs the start-up callback and sets
// the viewport to the whole image before its frames; a count of 0 runs just
// that.
bool RunOffscreenFrames(int frames, std::string* error);

// The last frame as RGBA8, rows from the top of the picture down:
// width * height * 4 bytes. False before the first frame.
bool ReadOffscreenImage(std::vector<unsigned char>* rgba);

// Releases the context and its framebuffer. The EGL display stays set up for
// the next host of the process. Does nothing when no host is open.
void CloseOffscreenHost();
