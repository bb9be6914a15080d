// The screen saver's host on a Wayland compositor: wayland-client with the
// xdg-shell protocol, wayland-egl and EGL with the desktop OpenGL API. It
// makes the program's own windows, calls the scene's hooks in their order and
// runs the frame timer, the program's own timer and the compositor's events
// in one poll loop. It implements platform/host/host.h.
//
// Full screen covers every output, each with the whole scene at its own size,
// as a screen-saver daemon gives each X monitor a window of its own: the
// scene is one per process, so this process covers the first output and
// starts a copy of itself for each other one. A key, a button or a real
// movement of the pointer over any of them ends them all. The test window is
// a plain resizable window; Escape or closing it ends it.
//
// Wayland offers no way to draw into another client's surface: the given
// window and the preview of platform/host/command_line.h are X11's alone.
#pragma once

#include "platform/host/command_line.h"

// Runs the screen saver in the command line's mode (full screen, the test
// window or the configuration dialog) and returns the process's exit status:
// 0 when it ended as asked (input in full screen, closing, a signal), 1 when
// it cannot run (no compositor, no xdg-shell, no EGL configuration for
// desktop OpenGL). argc and argv go to the configuration dialog;
// startArguments, the whole command line the program was started with (null
// at the end), to the copies for the other outputs.
int RunWaylandHost(const HostCommandLine& commandLine, int argc, char** argv, char* const* startArguments);
