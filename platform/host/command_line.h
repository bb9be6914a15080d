// How the screen saver was started, read alike by the X11 and the Wayland
// host, and which of the two runs it (the program has no options of its own):
//   --root, -root, or XSCREENSAVER_WINDOW set   full screen, into that window or the root window
//   --window-id ID, -window-id ID, /p ID        preview, into that window (wins over --root)
//   /s, --fullscreen                            a full-screen window of its own; input ends it
//   --window, or nothing                        a test window; Escape or closing it ends it
//   /c, --config, -config                       the configuration dialog
//   --x11, --wayland                            the host, whatever the session says
// Window ids are hexadecimal with "0x" or decimal. XSCREENSAVER_WINDOW counts
// only when no other argument asks for a window of the program's own.
#pragma once

#include <string>

enum class HostMode { ConfigurationDialog, GivenWindow, Preview, OwnFullScreen, TestWindow };

enum class HostKind { X11, Wayland };

// What the process's environment says of the session, each value as getenv
// gives it (null when unset).
struct HostEnvironment {
  const char* saverWindow = nullptr;     // XSCREENSAVER_WINDOW
  const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
  const char* x11Display = nullptr;      // DISPLAY
};

struct HostCommandLine {
  HostMode mode = HostMode::TestWindow;
  // The X window to draw into in GivenWindow and Preview; 0 in GivenWindow
  // stands for the root window.
  unsigned long window = 0;
  // An X window named (GivenWindow, Preview) is drawn by the X11 host. On a
  // Wayland session (WAYLAND_DISPLAY set) full screen is the Wayland host's,
  // where only a Wayland client reaches every output and hears the input;
  // the test window stays X11's wherever an X server is there too, since
  // every desktop decorates X windows and not every one decorates Wayland
  // ones. --x11 and --wayland choose instead.
  HostKind host = HostKind::X11;
};

// Reads the arguments after argv[0]. False, with one line in *complaint, for
// an argument it does not know, a malformed window id, or a host asked for
// that cannot run the mode (--wayland with an X window, both hosts at once).
bool ParseHostCommandLine(int argc, char** argv, const HostEnvironment& environment, HostCommandLine* commandLine,
                          std::string* complaint);

// The environment of this process.
HostEnvironment ProcessHostEnvironment();
