// The screen saver's host on an X server: it reads how it was started, makes
// or adopts the window and its GLX context, calls the scene's hooks in their
// order and runs the frame timer, the program's own timer and the X events in
// one poll loop. It implements platform/host/host.h.
//
// How it is started (the program has no options of its own):
//   --root, -root, or XSCREENSAVER_WINDOW set   full screen, into that window or the root window
//   --window-id ID, -window-id ID, /p ID        preview, into that window (wins over --root)
//   /s, --fullscreen                            a full-screen window of its own; input ends it
//   --window, or nothing                        a test window; Escape or closing it ends it
//   /c, --config, -config                       the configuration dialog
// Window ids are hexadecimal with "0x" or decimal. XSCREENSAVER_WINDOW counts
// only when no other argument asks for a window of the program's own.
#pragma once

// Runs the screen saver as the command line asks and returns the process's
// exit status: 0 when it ended as asked (a signal, closing, input in full
// screen, the given window going away), 1 when it cannot run (no display, no
// such window, no GL configuration for the window's visual), 2 for a command
// line it does not understand.
int RunX11Host(int argc, char** argv);
