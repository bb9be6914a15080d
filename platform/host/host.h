// What a screen-saver host offers the scene, whichever host runs it: the X11
// host of the screen saver or the offscreen host of velmora-snapshot and the
// tests. Each host implements these; the scene sees nothing else of it.
//
// The program hands itself to the host before running it (SetHostProgram).
// A host calls, in this order: the program's provideConfig, the start-up
// callback once with the GL context current and before any frame,
// then the frame callback on each tick of its 32 ms frame timer (on screen,
// 32 ms after the previous frame was done), showing the picture (swapping the
// buffers) after each call that drew one, and last, once the start-up
// callback has run, the context-end callback with the context still current,
// just before the context is destroyed. It sets the viewport to the drawing
// area (below) after the start-up callback and after every change of it.
// Timer ticks run on the same thread between frame callbacks, never inside
// one.
#pragma once

// What the program asks of the window and context the host makes for it.
struct HostConfig {
  bool doubleBuffered = true;
  // 1: a depth buffer of at least 16 bits; 2 would ask for 32.
  int depthClass = 1;
  // No floating sub-window, no display-mode change, no off-screen bitmap.
};

// The program's side of the host, registered from its main.
struct HostProgram {
  // Called once before the host makes its window (in every mode but the
  // configuration dialog); registers the start-up and frame callbacks below
  // and says what the window needs.
  HostConfig (*provideConfig)() = nullptr;
  // Runs the configuration dialog on the desktop (the host's configuration
  // mode) until the user closes it. False, with nothing shown and the reason
  // on stderr, when it cannot be shown (no display to show it on, say). Null
  // for a program without one.
  bool (*runConfigurationDialog)(int* argc, char*** argv) = nullptr;
};

// Hands the program to the host; the last call before the host runs counts.
// A host run without one makes a window with the default HostConfig and
// draws nothing.
void SetHostProgram(const HostProgram& program);

using SceneCallback = void (*)();
// True when the call drew a picture to show. A frame that draws nothing must
// not be shown: after a swap the back buffer's content is undefined.
using FrameCallback = bool (*)();
using TimerTick = void (*)();

void SetStartupCallback(SceneCallback startScene);
void SetFrameCallback(FrameCallback drawSceneFrame);
// The context takes the display lists and textures made in it when it goes;
// a host may make another one for a later start-up in the same process (the
// offscreen host does, for each picture of velmora-wallpaper).
void SetContextEndCallback(SceneCallback endScene);

// True when the scene draws into a preview window (a settings dialog's
// thumbnail): fewer stars, no panel, half the frames.
bool IsPreviewMode();

// The size in pixels of the area the scene draws into: the window (its own,
// the preview's, the one a screen-saver daemon gave, the root window), kept
// current through resizes; on a root window that spans several monitors, the
// primary monitor's part of it. The offscreen host answers with its image size.
void GetDrawingAreaSize(int* width, int* height);

// How many of the drawing area's pixels the desktop gives to one pixel of an
// unscaled desktop: 1 as a rule, 1.5 at 150 %, 2 at 200 % or on a 4K screen
// set to look like 1920x1080; never below 1. What the scene sizes in pixels
// (fonts, rows, star rays) is multiplied by it. The X11 host reads the
// desktop's Xft.dpi (over 96), else GDK_SCALE; the Windows host the DPI of the
// monitor the window is on (over 96), following it when it changes; the
// offscreen host takes it as an option. A desktop that claims more than
// MAX_DRAWING_AREA_SCALE gets that.
double GetDrawingAreaScale();
inline constexpr double MAX_DRAWING_AREA_SCALE = 4;

// Starts the program's own timer: `tick` runs every `periodMilliseconds` in
// the host's loop, between frame callbacks. It is never stopped.
void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick);
