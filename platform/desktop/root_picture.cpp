// The X root window's background, for a session whose desktop draws none of
// its own (a root that a desktop's own windows cover is nobody's to see), and
// the desktop's size as the X server reports it.
//
// The picture goes into a pixmap that outlives this process (its client's
// resources are kept after the connection closes), named by the root's
// _XROOTPMAP_ID property, which programs that draw over the background (a
// see-through terminal) read, and ESETROOT_PMAP_ID, by which the next program
// that sets a background knows the pixmap was left for it to free.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/desktop/desktop_internal.h"
#include "platform/x11/desktop_scale.h"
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

// The first `most` values of a window's property of 32-bit values (atoms,
// windows, pixmaps) of `type`; none when it is not there, or of another
// type, or the window is gone.
std::vector<unsigned long> ListProperty(Display* display, Window window, Atom property, Atom type, long most) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      actualType == type && format == 32) {
    const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

// The pixmap a root property names; None when it names none.
Pixmap PixmapProperty(Display* display, Window root, Atom property) {
  const std::vector<unsigned long> pixmaps = ListProperty(display, root, property, XA_PIXMAP, 1);
  return pixmaps.size() == 1 ? pixmaps[0] : None;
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

// The windows that may be a desktop's: the root's own children, and the
// clients the window manager lists, which it may have put into frames of its
// own. Some may come twice.
std::vector<Window> CandidateWindows(Display* display, Window root) {
  std::vector<Window> windows;
  Window rootReturn = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
    windows.assign(children, children + count);
    XFree(children);
  }
  const std::vector<unsigned long> clients =
      ListProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 1L << 20);
  windows.insert(windows.end(), clients.begin(), clients.end());
  return windows;
}

bool IsDesktopTyped(Display* display, Window window, Atom windowType, Atom desktopType) {
  const std::vector<unsigned long> types = ListProperty(display, window, windowType, XA_ATOM, 64);
  return std::find(types.begin(), types.end(), desktopType) != types.end();
}

// Who made a window, for the user to recognise: its WM_CLASS instance name
// (the program's, as a rule), else its id.
std::string WindowOwner(Display* display, Window window) {
  XClassHint hint = {};
  std::string owner;
  if (XGetClassHint(display, window, &hint) != 0) {
    if (hint.res_name != nullptr) owner = hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (owner.empty()) {
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx", static_cast<unsigned long>(window));
    owner = id;
  }
  return owner;
}

// True when shown windows of the desktop type (a file manager's desktop: one
// window for the whole screen, or one for each monitor) together cover the
// primary monitor, where a picture on the root would be drawn under them;
// *owner then names the largest. A small one (a system monitor kept on the
// desktop) hides little and alone counts for nothing.
bool DesktopWindowsCoverRoot(Display* display, std::string* owner) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktopType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  Region covered = XCreateRegion();
  long largest = 0;
  for (const Window window : CandidateWindows(display, root)) {
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = None;
    // A window gone since it was listed fails here and is passed over.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        attributes.c_class != InputOutput || !IsDesktopTyped(display, window, windowType, desktopType) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) {
      continue;
    }
    // Its border hides the root as well.
    const int border = attributes.border_width;
    XRectangle area = {static_cast<short>(x - border), static_cast<short>(y - border),
                       static_cast<unsigned short>(attributes.width + 2 * border),
                       static_cast<unsigned short>(attributes.height + 2 * border)};
    XUnionRectWithRegion(&area, covered, covered);
    if (static_cast<long>(area.width) * area.height > largest) {
      largest = static_cast<long>(area.width) * area.height;
      *owner = WindowOwner(display, window);
    }
  }
  const MonitorRect primary = PrimaryMonitor(display, screen, nullptr);
  const bool hidden = XRectInRegion(covered, primary.x, primary.y, primary.width, primary.height) == RectangleIn;
  XDestroyRegion(covered);
  return hidden;
}

}  // namespace

bool XPictureSize(Desktop desktop, int* width, int* height, double* scale, std::string* error) {
  Display* display = OpenDisplay(error);
  if (display == nullptr) return false;
  *scale = ReadDesktopScale(display);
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

double DesktopScaleWithoutDisplay() { return DesktopScaleFrom(nullptr, std::getenv("GDK_SCALE")); }

bool SetRootPicture(const std::vector<unsigned char>& rgba, int width, int height, bool onlyWhereSeen,
                    std::string* error) {
  Display* display = OpenDisplay(error);
  if (display == nullptr) return false;
  const auto previousHandler = XSetErrorHandler(RecordXError);
  std::string owner;
  if (onlyWhereSeen && DesktopWindowsCoverRoot(display, &owner)) {
    *error = NoBackgroundToSet("the desktop window of " + owner +
                               " covers the X root window: a picture there would not be seen");
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return false;
  }
  // Windows that went away while they were looked at are no fault.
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
