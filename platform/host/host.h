// What a screen-saver host offers the scene, whichever host runs it: the X11
// host of the screen saver or the offscreen host of velmora-snapshot and the
// tests. Each host implements these; the scene sees nothing else of it.
//
// A host calls, in this order: ProvideHostConfig (screensaver/app), the
// start-up callback once with the GL context current and before any frame,
// then the frame callback on each tick of its 32 ms frame timer, swapping the
// buffers after each. It sets the viewport to the whole drawable after the
// start-up callback and after every resize. Timer ticks run on the same thread
// between frame callbacks, never inside one.
#pragma once

using SceneCallback = void (*)();
using TimerTick = void (*)();

void SetStartupCallback(SceneCallback startScene);
void SetFrameCallback(SceneCallback drawSceneFrame);

// True when the scene draws into a preview window (a settings dialog's
// thumbnail): fewer stars, no panel, half the frames.
bool IsPreviewMode();

// The primary display's size in pixels; in preview too. The offscreen host
// answers with its image size.
void GetPrimaryDisplaySize(int* width, int* height);

// Starts the program's own timer: `tick` runs every `periodMilliseconds` in
// the host's loop, between frame callbacks. It is never stopped.
void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick);
