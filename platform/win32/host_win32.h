// The screen saver's host on Windows: it reads how the system started it,
// makes its window and WGL context, calls the scene's hooks in their order
// and runs the frame timer, the program's own timer and the window messages
// in one message loop. It implements platform/host/host.h.
//
// How the system starts a screen saver (letters in either case, after "/" or "-"):
//   /s                        full screen: a topmost window over the primary monitor, and a copy
//                             of the program for each other monitor; input over any ends all
//   /p HWND, /p:HWND          preview, in a child window filling that window's client area
//   /c, /c:HWND, or nothing   the configuration dialog
// HWND is the decimal number of the window, as the system passes it. The
// copies get the program's own command line and /s:X,Y,WIDTH,HEIGHT, their
// monitor's rectangle in the virtual screen's pixels.
#pragma once

// Runs the screen saver as the command line asks and returns the process's
// exit status: 0 when it ended as asked (input in full screen, on its monitor
// or a copy's, the preview's window going away, the dialog closed), 1 when it
// cannot run (no such window, no OpenGL pixel format or context, no
// configuration dialog), 2 for a command line it does not understand.
int RunWin32Host(int argc, char** argv);
