#include "platform/x11/host_x11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/host/host_loop.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/monitors.h"
#include "platform/host/multisample.h"
#include "platform/x11/window_configs.h"

namespace {

const char kProgramName[] = "Velmora.scr";
// The first X error since it was last cleared. Xlib reports errors
// asynchronously through a handler that must not talk to the server, so the
// handler only notes it and the code that made the request looks.
struct XErrorNote {
  bool happened = false;
  int code = 0;
  int request = 0;
  XID resource = 0;
};

struct X11Host {
  HostMode mode = HostMode::TestWindow;
  Display* display = nullptr;
  int screen = 0;
  Window window = None;
  GLXContext context = nullptr;
  bool doubleBuffered = true;
  int width = 0;
  int height = 0;
  // The part of the window the scene draws into: all of it, but for a root
  // window, where it is the primary monitor's rectangle. Its size is the
  // drawing area's of hostHooks; the desktop's scale there is read when the
  // display is opened. The frame timer starts at the window's first paint
  // (at once for a given window already on screen).
  bool drawsIntoRoot = false;
  MonitorRect area;
  bool mapped = false;
  bool fullyObscured = false;
  MultisampleFormat multisample;
  Atom protocolsAtom = None;
  Atom deleteWindowAtom = None;
  bool pointerStartKnown = false;
  int pointerStartX = 0;
  int pointerStartY = 0;
  XErrorNote xError;
};

// The process's host, which the hooks of platform/host/host.h reach.
X11Host host;

// ---------------------------------------------------------------- X errors and signals

int NoteXError(Display*, XErrorEvent* event) {
  if (!host.xError.happened) {
    host.xError = {true, event->error_code, event->request_code, event->resourceid};
  }
  return 0;
}

void ClearXError() { host.xError = XErrorNote{}; }

// Waits for the server to answer everything sent so far; true when none of it
// failed since the last ClearXError.
bool RequestsSucceeded() {
  XSync(host.display, False);
  return !host.xError.happened;
}

// ---------------------------------------------------------------- GL configurations and windows

int RequiredDepthBits(const HostConfig& config) { return config.depthClass >= 2 ? 32 : 16; }

// What FindSceneConfig asks for, in words for the user.
std::string DescribeSceneConfig(const HostConfig& config) {
  return std::string("an OpenGL window configuration with 8-bit RGBA channels, ") +
         (config.doubleBuffered ? "double" : "single") + " buffering and a depth buffer of at least " +
         std::to_string(RequiredDepthBits(config)) + " bits";
}

// The best configuration the scene can draw a window with, with the buffering
// and depth buffer HostConfig asks for, whose visual is `visual`; when
// `visual` is 0, any opaque visual (a window of the program's own must never
// be blended with the desktop by a compositor).
bool FindSceneConfig(Display* display, int screen, const HostConfig& config, VisualID visual, GLXFBConfig* found) {
  const auto ofVisual = [display, visual](GLXFBConfig candidate) {
    if (visual == 0) return HasOpaqueVisual(display, candidate);
    int candidateVisual = 0;
    glXGetFBConfigAttrib(display, candidate, GLX_VISUAL_ID, &candidateVisual);
    return static_cast<VisualID>(candidateVisual) == visual;
  };
  return FindWindowConfig(
      display, screen,
      {GLX_DEPTH_SIZE, RequiredDepthBits(config), GLX_DOUBLEBUFFER, config.doubleBuffered ? True : False}, ofVisual,
      found);
}

bool FindConfigById(Display* display, int screen, int id, GLXFBConfig* found) {
  const int attributes[] = {GLX_FBCONFIG_ID, id, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  if (count > 0) *found = configs[0];
  if (configs != nullptr) XFree(configs);
  return count > 0;
}

// An unmapped window of the configuration's visual (which need not be the
// screen's default, hence the colormap of its own).
Window CreateWindowForConfig(GLXFBConfig config, const MonitorRect& place, bool overrideRedirect, long eventMask) {
  XVisualInfo* visual = glXGetVisualFromFBConfig(host.display, config);
  if (visual == nullptr) return None;
  const Window root = RootWindow(host.display, host.screen);
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(host.display, root, visual->visual, AllocNone);
  attributes.background_pixel = BlackPixel(host.display, host.screen);
  attributes.border_pixel = 0;
  attributes.override_redirect = overrideRedirect ? True : False;
  attributes.event_mask = eventMask;
  const Window window =
      XCreateWindow(host.display, root, place.x, place.y, place.width, place.height, 0, visual->depth, InputOutput,
                    visual->visual,
                    CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XFree(visual);
  return window;
}

bool MakeContextCurrent(GLXFBConfig config, Window window, GLXContext* context) {
  ClearXError();
  *context = glXCreateNewContext(host.display, config, GLX_RGBA_TYPE, nullptr, True);
  return *context != nullptr && glXMakeCurrent(host.display, window, *context) && RequestsSucceeded();
}

void DropContext(GLXContext context) {
  glXMakeCurrent(host.display, None, nullptr);
  if (context != nullptr) glXDestroyContext(host.display, context);
}

// The chooser wants a current context, as it would on the platform it was
// first written for; it gets one on an unmapped throw-away window that never
// reaches the screen.
void ProbeMultisampleFormat(GLXFBConfig sceneConfig) {
  const Window probe = CreateWindowForConfig(sceneConfig, {0, 0, 1, 1}, false, NoEventMask);
  if (probe == None) return;
  GLXContext context = nullptr;
  if (MakeContextCurrent(sceneConfig, probe, &context)) ChooseMultisampleFormat(&host.multisample);
  DropContext(context);
  XDestroyWindow(host.display, probe);
}

void HidePointer() {
  const char noBits[1] = {0};
  const Pixmap blank = XCreateBitmapFromData(host.display, host.window, noBits, 1, 1);
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(host.display, blank, blank, &black, &black, 0, 0);
  XDefineCursor(host.display, host.window, cursor);
  XFreeCursor(host.display, cursor);
  XFreePixmap(host.display, blank);
}

// The viewport is the drawing area, in GL's coordinates from the bottom left.
void ApplyViewport() {
  glViewport(host.area.x, host.height - (host.area.y + host.area.height), host.area.width, host.area.height);
}

// Takes the window's size and works out the drawing area: the whole window,
// or on a root window the primary monitor's part of it.
void FollowWindowSize(int width, int height) {
  host.width = width;
  host.height = height;
  host.area = {0, 0, width, height};
  if (host.drawsIntoRoot) {
    const MonitorRect primary = PrimaryMonitor(host.display, host.screen, nullptr);
    const int right = std::min(primary.x + primary.width, width);
    const int bottom = std::min(primary.y + primary.height, height);
    if (primary.x >= 0 && primary.y >= 0 && right > primary.x && bottom > primary.y) {
      host.area = {primary.x, primary.y, right - primary.x, bottom - primary.y};
    }
  }
  hostHooks.width = host.area.width;
  hostHooks.height = host.area.height;
}

// Draws into the window the program was given: the root window or
// XSCREENSAVER_WINDOW in full screen, the settings dialog's in preview. Never
// maps anything; takes the window's own visual, since a GL context can only
// draw into a window of its configuration's visual.
bool AdoptGivenWindow(Window given, const HostConfig& config) {
  host.window = given != None ? given : DefaultRootWindow(host.display);
  ClearXError();
  XSelectInput(host.display, host.window, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(host.display, host.window, &attributes) || !RequestsSucceeded()) {
    std::fprintf(stderr, "%s: there is no window 0x%lx on display %s\n", kProgramName, host.window,
                 DisplayString(host.display));
    return false;
  }
  host.screen = XScreenNumberOfScreen(attributes.screen);
  host.drawsIntoRoot = host.window == RootWindow(host.display, host.screen);
  FollowWindowSize(attributes.width, attributes.height);
  host.mapped = attributes.map_state != IsUnmapped;
  const VisualID visual = XVisualIDFromVisual(attributes.visual);
  GLXFBConfig sceneConfig = nullptr;
  if (!FindSceneConfig(host.display, host.screen, config, visual, &sceneConfig)) {
    std::fprintf(stderr, "%s: window 0x%lx has visual 0x%lx, which has no %s\n", kProgramName, host.window, visual,
                 DescribeSceneConfig(config).c_str());
    return false;
  }
  if (!MakeContextCurrent(sceneConfig, host.window, &host.context)) {
    std::fprintf(stderr, "%s: cannot draw into window 0x%lx with OpenGL\n", kProgramName, host.window);
    return false;
  }
  if (attributes.map_state == IsViewable) {
    hostHooks.timers.frame = StartedTimer(FRAME_PERIOD);
  }
  return true;
}

// Makes the program's own window, full screen or the test window, on a
// multisampled configuration when the driver offers one.
bool MakeOwnWindow(const HostConfig& config) {
  host.screen = DefaultScreen(host.display);
  GLXFBConfig sceneConfig = nullptr;
  if (!FindSceneConfig(host.display, host.screen, config, 0, &sceneConfig)) {
    std::fprintf(stderr, "%s: display %s offers no %s\n", kProgramName, DisplayString(host.display),
                 DescribeSceneConfig(config).c_str());
    return false;
  }
  ProbeMultisampleFormat(sceneConfig);
  GLXFBConfig multisampleConfig = nullptr;
  if (host.multisample.multisampleFound &&
      FindConfigById(host.display, host.screen, host.multisample.multisampleFormat, &multisampleConfig)) {
    sceneConfig = multisampleConfig;
  }

  const bool fullScreen = host.mode == HostMode::OwnFullScreen;
  const long eventMask = StructureNotifyMask | ExposureMask | VisibilityChangeMask | KeyPressMask |
                         (fullScreen ? ButtonPressMask | PointerMotionMask : NoEventMask);
  // Full screen covers the primary monitor, not every monitor of the screen.
  const MonitorRect place = fullScreen ? PrimaryMonitor(host.display, host.screen, nullptr)
                                       : MonitorRect{0, 0, TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT};
  FollowWindowSize(place.width, place.height);
  host.window = CreateWindowForConfig(sceneConfig, place, fullScreen, eventMask);
  if (host.window == None) {
    std::fprintf(stderr, "%s: cannot make a window for OpenGL\n", kProgramName);
    return false;
  }
  if (fullScreen) {
    HidePointer();
    Window rootReturn, childReturn;
    int windowX, windowY;
    unsigned buttons;
    host.pointerStartKnown = XQueryPointer(host.display, host.window, &rootReturn, &childReturn, &host.pointerStartX,
                                           &host.pointerStartY, &windowX, &windowY, &buttons);
  } else {
    XStoreName(host.display, host.window, "Velmora");
    XClassHint classHint{const_cast<char*>("velmora"), const_cast<char*>("Velmora")};
    XSetClassHint(host.display, host.window, &classHint);
    host.protocolsAtom = XInternAtom(host.display, "WM_PROTOCOLS", False);
    host.deleteWindowAtom = XInternAtom(host.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(host.display, host.window, &host.deleteWindowAtom, 1);
  }
  if (!MakeContextCurrent(sceneConfig, host.window, &host.context)) {
    std::fprintf(stderr, "%s: cannot draw into its window with OpenGL\n", kProgramName);
    return false;
  }
  XMapRaised(host.display, host.window);
  return true;
}

// ---------------------------------------------------------------- the loop

bool WindowOnScreen() { return host.mapped && !host.fullyObscured; }

// A frame that drew nothing is not shown: the back buffer holds nothing
// defined after the previous swap.
void DrawFrame() {
  if (hostHooks.drawSceneFrame == nullptr || !hostHooks.drawSceneFrame()) return;
  if (host.doubleBuffered) {
    glXSwapBuffers(host.display, host.window);
  } else {
    glFlush();
  }
}

bool PointerMovedFarFromStart(int x, int y) {
  if (!host.pointerStartKnown) {
    host.pointerStartKnown = true;
    host.pointerStartX = x;
    host.pointerStartY = y;
  }
  return std::abs(x - host.pointerStartX) > POINTER_MOVEMENT_THRESHOLD ||
         std::abs(y - host.pointerStartY) > POINTER_MOVEMENT_THRESHOLD;
}

// Handles one event; true when it ends the program.
bool HandleEvent(XEvent* event) {
  if (event->xany.window != host.window) return false;
  const bool fullScreen = host.mode == HostMode::OwnFullScreen;
  switch (event->type) {
    case Expose:
      if (!hostHooks.timers.frame.running) {
        hostHooks.timers.frame = StartedTimer(FRAME_PERIOD);
        // Only a viewable window can take the keyboard; without it an
        // override-redirect window hears no keys.
        if (fullScreen) {
          XGrabKeyboard(host.display, host.window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        }
      }
      return false;
    case ConfigureNotify:
      if (event->xconfigure.width != host.width || event->xconfigure.height != host.height) {
        FollowWindowSize(event->xconfigure.width, event->xconfigure.height);
        ApplyViewport();
      }
      return false;
    case MapNotify:
      host.mapped = true;
      return false;
    case UnmapNotify:
      host.mapped = false;
      return false;
    case VisibilityNotify:
      host.fullyObscured = event->xvisibility.state == VisibilityFullyObscured;
      return false;
    case DestroyNotify:
      return true;
    case KeyPress:
      return fullScreen || XLookupKeysym(&event->xkey, 0) == XK_Escape;
    case ButtonPress:
      return fullScreen;
    case MotionNotify:
      return fullScreen && PointerMovedFarFromStart(event->xmotion.x_root, event->xmotion.y_root);
    case ClientMessage:
      return event->xclient.message_type == host.protocolsAtom &&
             static_cast<Atom>(event->xclient.data.l[0]) == host.deleteWindowAtom;
    default:
      return false;
  }
}

// An error about the window drawn into means it has gone, before its
// DestroyNotify arrived; any other is reported and lived with.
bool HandleXError() {
  const XErrorNote error = host.xError;
  ClearXError();
  if (error.resource == host.window && (error.code == BadWindow || error.code == BadDrawable)) return true;
  std::fprintf(stderr, "%s: X error %d on request %d (resource 0x%lx)\n", kProgramName, error.code, error.request,
               error.resource);
  return false;
}

// One thread runs X events, the frame timer and the program's own timer, so
// no callback ever runs inside another. It sleeps in poll until an event, a
// signal or the next due timer.
void RunLoop() {
  const int connection = ConnectionNumber(host.display);
  LoopRunning();
  bool ending = false;
  while (!ending) {
    while (!ending && XPending(host.display) > 0) {
      XEvent event;
      XNextEvent(host.display, &event);
      ending = HandleEvent(&event);
    }
    if (!ending && host.xError.happened) ending = HandleXError();
    if (ending) break;

    RunDueTimers(&hostHooks.timers, WindowOnScreen(), DrawFrame);
    // The callbacks' round trips may have read events into Xlib's queue,
    // where poll cannot see them.
    XFlush(host.display);
    if (XEventsQueued(host.display, QueuedAlready) > 0) continue;

    pollfd watched[2] = {{connection, POLLIN, 0}, {EndingSignalDescriptor(), POLLIN, 0}};
    if (poll(watched, 2, MillisecondsToNextTimer(hostHooks.timers, WindowOnScreen())) > 0 &&
        (watched[1].revents & POLLIN) != 0) {
      ending = true;
    }
  }
}

// The connection itself stays open until the process ends: closing it makes
// Mesa unload its driver with memory still allocated, which leak checkers
// then report against the program, and the server frees all of this client's
// resources at exit anyway.
void ReleaseContext() {
  if (host.context != nullptr) DropContext(host.context);
  host.context = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the program

int RunX11Host(const HostCommandLine& commandLine, int argc, char** argv) {
  if (commandLine.mode == HostMode::ConfigurationDialog) return RunConfigurationMode(kProgramName, argc, argv);
  host.mode = commandLine.mode;
  hostHooks.preview = host.mode == HostMode::Preview;
  if (!CatchEndingSignals()) {
    std::fprintf(stderr, "%s: cannot catch SIGTERM: %s\n", kProgramName, std::strerror(errno));
    return 1;
  }
  host.display = XOpenDisplay(nullptr);
  if (host.display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open display \"%s\"\n", kProgramName, name != nullptr ? name : "");
    return 1;
  }
  XSetErrorHandler(NoteXError);
  hostHooks.scale = ReadDesktopScale(host.display);

  const HostConfig config = hostHooks.program.provideConfig != nullptr ? hostHooks.program.provideConfig() : HostConfig{};
  host.doubleBuffered = config.doubleBuffered;
  const bool given = host.mode == HostMode::GivenWindow || host.mode == HostMode::Preview;
  if (!(given ? AdoptGivenWindow(commandLine.window, config) : MakeOwnWindow(config))) {
    ReleaseContext();
    return 1;
  }
  if (hostHooks.startScene != nullptr) hostHooks.startScene();
  ApplyViewport();
  RunLoop();
  if (hostHooks.endScene != nullptr) hostHooks.endScene();
  ReleaseContext();
  return 0;
}
