// The monitors of an X screen, as XRandR reports them, or Xinerama where
// RandR sees a single monitor for several heads (a nested server, an old
// driver).
#pragma once

#include <X11/Xlib.h>

// A monitor's rectangle in root-window pixels, from the top left.
struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MonitorRect&) const = default;
};

// The primary monitor: the one RandR calls primary, else its first; with
// Xinerama, the first head. `monitorCount` (may be null) says how many there
// are. Without either extension, or when neither reports anything, the whole
// screen as one monitor.
MonitorRect PrimaryMonitor(Display* display, int screen, int* monitorCount);
