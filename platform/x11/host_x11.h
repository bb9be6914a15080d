// The screen saver's host on an X server: it makes or adopts the window and
// its GLX context for the mode it was started in (platform/host/command_line.h),
// calls the scene's hooks in their order and runs the frame timer, the
// program's own timer and the X events in one poll loop. It implements
// platform/host/host.h.
#pragma once

#include "platform/host/command_line.h"

// Runs the screen saver in the mode the command line asks for and returns
// the process's exit status: 0 when it ended as asked (a signal, closing,
// input in full screen, the given window going away), 1 when it cannot run
// (no display, no such window, no GL configuration for the window's visual).
// argc and argv go to the configuration dialog.
int RunX11Host(const HostCommandLine& commandLine, int argc, char** argv);
