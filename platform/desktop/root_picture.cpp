// The X root window's background, for a session whose desktop draws none of
// its own, and the desktop's size as the X server reports it.
//
// The picture goes into a pixmap that outlives this process (its client's
// resources are kept after the connection closes), named by the root's
// _XROOTPMAP_ID property, which programs that draw over the background (a
// see-through terminal) read, and ESETROOT_PMAP_ID, by which the next program
// that sets a background knows the pixmap was left for it to free.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/desktop/desktop_internal.h"
#include "platform/x11/monitors.h"

namespace {

// The first error the X server sent since the last ClearXError; Xlib's own
// handler would end the process on it.
int lastXError = 0;

int RecordXError(Display*, XErrorEvent* event) {
  if (lastXError == 0) lastXError = event->error_code;
  return 0;
}

Display* OpenDisplay(std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = getenv("DISPLAY");
    *error = name != nullptr && name[0] != '\0' ? std::string("cannot open the X display ") + name
                                                : "no X display: DISPLAY is not set";
  }
  return display;
}

// One colour channel of 0..255 scaled to the visual's mask for it.
unsigned long Channel(unsigned char value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while ((mask >> shift & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return (value * top + 127) / 255 << shift;
}

unsigned long PixelOf(const Visual* visual, const unsigned char* rgba) {
  return Channel(rgba[0], visual->red_mask) | Channel(rgba[1], visual->green_mask) |
         Channel(rgba[2], visual->blue_mask);
}

// The pixmap a root property names; None when it names none.
Pixmap PixmapProperty(Display* display, Window root, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Pixmap pixmap = None;
  if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_PIXMAP && format == 32 && count == 1) {
    pixmap = *reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
  }
  if (data != nullptr) XFree(data);
  return pixmap;
}

// The picture drawn into a new pixmap of the root's size and depth: centred,
// cut where it is larger, and the rest in the colour of its top left corner,
// the sky. None, with *error set, when the server cannot make it.
Pixmap MakeRootPixmap(Display* display, const std::vector<unsigned char>& rgba, int width, int height,
                      std::string* error) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    *error = "the X screen's colours are not true colour: no background picture can be shown on it";
    return None;
  }
  const int depth = DefaultDepth(display, screen);
  const int rootWidth = DisplayWidth(display, screen), rootHeight = DisplayHeight(display, screen);
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (image == nullptr) {
    *error = "Xlib cannot hold a picture of that size";
    return None;
  }
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
  if (image->data == nullptr) {
    XDestroyImage(image);
    *error = "out of memory for the picture";
    return None;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      XPutPixel(image, x, y, PixelOf(visual, &rgba[(static_cast<size_t>(y) * width + x) * 4]));
    }
  }
  const Window root = RootWindow(display, screen);
  const Pixmap pixmap = XCreatePixmap(display, root, rootWidth, rootHeight, depth);
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, PixelOf(visual, rgba.data()));
  XFillRectangle(display, pixmap, gc, 0, 0, rootWidth, rootHeight);
  XPutImage(display, pixmap, gc, image, 0, 0, (rootWidth - width) / 2, (rootHeight - height) / 2, width, height);
  XFreeGC(display, gc);
  XDestroyImage(image);  // frees the pixels too
  XSync(display, False);
  if (lastXError != 0) {
    *error = "the X server could not make a pixmap of the root window's size";
    return None;
  }
  return pixmap;
}

}  // namespace

bool DesktopPictureSize(Desktop desktop, int* width, int* height, std::string* error) {
  Display* display = OpenDisplay(error);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  if (desktop == Desktop::X11) {
    *width = DisplayWidth(display, screen);
    *height = DisplayHeight(display, screen);
  } else {
    const MonitorRect primary = PrimaryMonitor(display, screen, nullptr);
    *width = primary.width;
    *height = primary.height;
  }
  XCloseDisplay(display);
  return true;
}

bool SetRootPicture(const std::vector<unsigned char>& rgba, int width, int height, std::string* error) {
  Display* display = OpenDisplay(error);
  if (display == nullptr) return false;
  const auto previousHandler = XSetErrorHandler(RecordXError);
  lastXError = 0;
  const Window root = DefaultRootWindow(display);
  const Atom rootPixmapId = XInternAtom(display, "_XROOTPMAP_ID", False);
  const Atom leftPixmapId = XInternAtom(display, "ESETROOT_PMAP_ID", False);

  // The previous picture's pixmap, when the program that set it left it to
  // be freed, goes with every resource of its client. When the two
  // properties differ, someone has set the background since without saying
  // so: that pixmap may still be in use and is left alone.
  const Pixmap previous = PixmapProperty(display, root, rootPixmapId);
  if (previous != None && previous == PixmapProperty(display, root, leftPixmapId)) {
    XKillClient(display, previous);
    XSync(display, False);
    lastXError = 0;  // a client gone already is no fault
  }

  const Pixmap pixmap = MakeRootPixmap(display, rgba, width, height, error);
  if (pixmap != None) {
    const unsigned long id = pixmap;
    for (const Atom property : {rootPixmapId, leftPixmapId}) {
      XChangeProperty(display, root, property, XA_PIXMAP, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&id), 1);
    }
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    if (lastXError != 0) *error = "the X server refused the root window's new background";
  }
  const bool set = pixmap != None && lastXError == 0;
  XSetErrorHandler(previousHandler);
  XCloseDisplay(display);
  return set;
}
