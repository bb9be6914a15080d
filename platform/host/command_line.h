// How the screen saver was started (the program has no options of its own):
//   --root, -root, or XSCREENSAVER_WINDOW set   full screen, into that window or the root window
//   --window-id ID, -window-id ID, /p ID        preview, into that window (wins over --root)
//   /s, --fullscreen                            a full-screen window of its own; input ends it
//   --window, or nothing                        a test window; Escape or closing it ends it
//   /c, --config, -config                       the configuration dialog
// Window ids are hexadecimal with "0x" or decimal. XSCREENSAVER_WINDOW counts
// only when no other argument asks for a window of the program's own.
#pragma once

#include <string>

enum class HostMode { ConfigurationDialog, GivenWindow, Preview, OwnFullScreen, TestWindow };

// What the process's environment says of the session, each value as getenv
// gives it (null when unset).
struct HostEnvironment {
  const char* saverWindow = nullptr;  // XSCREENSAVER_WINDOW
};

struct HostCommandLine {
  HostMode mode = HostMode::TestWindow;
  // The X window to draw into in GivenWindow and Preview; 0 in GivenWindow
  // stands for the root window.
  unsigned long window = 0;
};

// Reads the arguments after argv[0]. False, with one line in *complaint, for
// an argument it does not know or a malformed window id.
bool ParseHostCommandLine(int argc, char** argv, const HostEnvironment& environment, HostCommandLine* commandLine,
                          std::string* complaint);

// The environment of this process.
HostEnvironment ProcessHostEnvironment();
