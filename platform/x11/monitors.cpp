/*
 * Finds the monitor to use by falling through three sources: the RandR monitor list, the Xinerama
 * heads, then the whole screen. Both helpers write their outputs only after a successful query and
 * answer true only with at least one entry, so PrimaryMonitor can pass the same scratch rectangle
 * and count to either.
 */
#include "platform/x11/monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

// RandR 1.5 monitors: the primary one, else the first. False when the server
// has no such list.
bool RandrPrimaryMonitor(Display* display, int screen, MonitorRect* primary, int* count) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5, so a server at 1.4 is turned away here while 1.5 and 2.0 pass.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5)) {
    return false;
  }
  int found = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &found);
  if (monitors == nullptr) return false;
  // Entry 0 stands when no monitor is marked primary.
  int chosen = 0;
  for (int i = 0; i < found; ++i) {
    if (monitors[i].primary) chosen = i;
  }
  if (found > 0) {
    *primary = {monitors[chosen].x, monitors[chosen].y, monitors[chosen].width, monitors[chosen].height};
  }
  *count = found;
  XRRFreeMonitors(monitors);
  return found > 0;
}

bool XineramaFirstHead(Display* display, MonitorRect* first, int* count) {
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return false;
  int found = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(display, &found);
  if (heads == nullptr) return false;
  if (found > 0) *first = {heads[0].x_org, heads[0].y_org, heads[0].width, heads[0].height};
  *count = found;
  XFree(heads);
  return found > 0;
}

}  // namespace

MonitorRect PrimaryMonitor(Display* display, int screen, int* monitorCount) {
  MonitorRect primary{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  int count = 1;
  MonitorRect candidate;
  int candidateCount = 0;
  if (RandrPrimaryMonitor(display, screen, &candidate, &candidateCount)) {
    primary = candidate;
    count = candidateCount;
  }
  // Xinerama overrides a single RandR monitor only when it knows of more: 1 against 2 heads takes
  // the first head, 1 against 1 keeps RandR's rectangle.
  if (count <= 1 && XineramaFirstHead(display, &candidate, &candidateCount) && candidateCount > 1) {
    primary = candidate;
    count = candidateCount;
  }
  if (monitorCount != nullptr) *monitorCount = count;
  return primary;
}
