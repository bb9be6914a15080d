// What a screen-saver host offers the scene, whichever host runs it: the X11
// host of the screen saver or the offscreen host of velmora-snapshot and the
// tests. Each host implements these; the scene sees nothing else of it.
//
// A host calls, in this order: ProvideHostConfig (screensaver/app), the
// start-up callback once with the GL context current and before any frame,
// then the frame callback on each tick of its 32 ms frame timer (on screen,
// 32 ms after the previous frame was done), showing the picture (swapping the
// buffers) after each call that drew one. It sets the viewport to the drawing
// area (below) after the start-up callback and after every change of it.
// Timer ticks run on the same thread between frame callbacks, never inside
// one.
#pragma once

using SceneCallback = void (*)();
// True when the call drew a picture to show. A frame that draws nothing must
// not be shown: after a swap the back buffer's content is undefined.
using FrameCallback = bool (*)();
using TimerTick = void (*)();

void SetStartupCallback(SceneCallback startScene);
void SetFrameCallback(FrameCallback drawSceneFrame);

// True when the scene draws into a preview window (a settings dialog's
// thumbnail): fewer stars, no panel, half the frames.
bool IsPreviewMode();

// The size in pixels of the area the scene draws into: the window (its own,
// the preview's, the one a screen-saver daemon gave, the root window), kept
// current through resizes; on a root window that spans several monitors, the
// primary monitor's part of it. The offscreen host answers with its image size.
void GetDrawingAreaSize(int* width, int* height);

// Starts the program's own timer: `tick` runs every `periodMilliseconds` in
// the host's loop, between frame callbacks. It is never stopped.
void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick);
