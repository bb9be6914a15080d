// resize_window NAME WIDTHxHEIGHT: waits (up to 30 s) for a mapped top-level
// window of that title on $DISPLAY and resizes it, as a window manager would;
// the whole-process scripts use it to give the saver's test window the size
// they measure at, on an X server that runs no window manager.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The first viewable child of the root whose title is `name`, or None.
Window FindMappedWindow(Display* display, const char* name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes;
    char* title = nullptr;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display, children[i], &title) && title != nullptr && std::strcmp(title, name) == 0) {
      found = children[i];
    }
    if (title != nullptr) XFree(title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 0, height = 0;
  if (argc != 3 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
    std::fprintf(stderr, "usage: resize_window NAME WIDTHxHEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "resize_window: cannot open the display\n");
    return 1;
  }
  // A window that goes away while it is being looked at is just not the one.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Window window = None;
  while ((window = FindMappedWindow(display, argv[1])) == None && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (window != None) {
    XResizeWindow(display, window, width, height);
    XSync(display, False);
  } else {
    std::fprintf(stderr, "resize_window: no mapped window \"%s\"\n", argv[1]);
  }
  XCloseDisplay(display);
  return window != None ? 0 : 1;
}
