// hold_window WIDTHxHEIGHT: maps a top-level window of that size on $DISPLAY,
// prints its id (0x...) once it is viewable, and keeps it until ended. The
// whole-process scripts hand it to screen-saver programs as the daemon does,
// in XSCREENSAVER_WINDOW.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t endRequested = 0;

void RequestEnd(int) { endRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 0, height = 0;
  char rest = 0;
  if (argc != 2 || std::sscanf(argv[1], "%ux%u%c", &width, &height, &rest) != 2 || width == 0 || height == 0) {
    std::fprintf(stderr, "usage: hold_window WIDTHxHEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "hold_window: cannot open the display\n");
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0,
                                            BlackPixel(display, DefaultScreen(display)),
                                            BlackPixel(display, DefaultScreen(display)));
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent event; XNextEvent(display, &event) == 0 && event.type != MapNotify;) {
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);

  std::signal(SIGTERM, RequestEnd);
  std::signal(SIGINT, RequestEnd);
  while (!endRequested) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    usleep(100000);
  }
  XCloseDisplay(display);
  return 0;
}
