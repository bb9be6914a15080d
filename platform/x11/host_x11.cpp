#include "platform/x11/host_x11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/host/host.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/monitors.h"
#include "platform/host/multisample.h"
#include "platform/x11/window_configs.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kProgramName[] = "Velmora.scr";
constexpr std::chrono::milliseconds kFramePeriod{32};
constexpr int kTestWindowWidth = 1024;
constexpr int kTestWindowHeight = 576;
// Mapping a window under the pointer can report motion although nobody moved
// it, and a resting hand jitters: full screen ends only on a movement larger
// than this, in pixels along either axis, from where the pointer was at start.
constexpr int kPointerMovementThreshold = 5;
// X resource ids have 29 bits.
constexpr unsigned long long kLargestResourceId = 0x1FFFFFFF;

enum class HostMode { ConfigurationDialog, GivenWindow, Preview, OwnFullScreen, TestWindow };

struct CommandLine {
  HostMode mode = HostMode::TestWindow;
  // The window to draw into in GivenWindow and Preview; None in GivenWindow
  // stands for the root window.
  Window window = None;
};

struct RepeatingTimer {
  bool running = false;
  Clock::duration period{};
  Clock::time_point due{};
};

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
  // window, where it is the primary monitor's rectangle.
  bool drawsIntoRoot = false;
  MonitorRect area;
  // The desktop's scale, read when the display is opened.
  double scale = 1;
  bool mapped = false;
  bool fullyObscured = false;
  SceneCallback startScene = nullptr;
  FrameCallback drawSceneFrame = nullptr;
  SceneCallback endScene = nullptr;
  // Starts at the window's first paint (at once for a given window already on
  // screen).
  RepeatingTimer frameTimer;
  RepeatingTimer threadTimer;
  TimerTick threadTick = nullptr;
  MultisampleFormat multisample;
  Atom protocolsAtom = None;
  Atom deleteWindowAtom = None;
  bool pointerStartKnown = false;
  int pointerStartX = 0;
  int pointerStartY = 0;
  // Once the loop runs, SIGTERM and SIGINT write a byte here, so that poll
  // wakes and the loop ends between callbacks.
  int signalPipe[2] = {-1, -1};
  XErrorNote xError;
};

// The process's host, which the hooks of platform/host/host.h reach.
X11Host host;
// Set by the program before the host runs.
HostProgram hostProgram;

RepeatingTimer StartedTimer(Clock::duration period) { return {true, period, Clock::now() + period}; }

// ---------------------------------------------------------------- command line

// A window id: hexadecimal after "0x", else decimal, never 0, nothing else.
bool ParseWindowId(const char* text, Window* window) {
  if (text == nullptr) return false;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (base == 16 ? !std::isxdigit(first) : !std::isdigit(first)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, base);
  if (*end != '\0' || errno == ERANGE || value == 0 || value > kLargestResourceId) return false;
  *window = static_cast<Window>(value);
  return true;
}

bool IsOneOf(const char* argument, std::initializer_list<const char*> spellings) {
  return std::any_of(spellings.begin(), spellings.end(),
                     [argument](const char* spelling) { return std::strcmp(argument, spelling) == 0; });
}

// The letters of the Windows convention, "/s", "/p", "/c", in either case.
// Windows passes the configuration dialog's parent as "/c:HWND"; `withParent`
// accepts that form, whose parent means nothing here.
bool IsSlashLetter(const char* argument, char letter, bool withParent = false) {
  if (argument[0] != '/' || std::tolower(static_cast<unsigned char>(argument[1])) != letter) return false;
  return argument[2] == '\0' || (withParent && argument[2] == ':');
}

// Reads the mode from the arguments and XSCREENSAVER_WINDOW (`saverWindow`,
// null when unset). A preview window wins over the root window, and both over
// a window of the program's own.
bool ParseCommandLine(int argc, char** argv, const char* saverWindow, CommandLine* commandLine,
                      std::string* complaint) {
  bool configuration = false;
  bool root = false;
  bool fullScreen = false;
  bool testWindow = false;
  Window previewWindow = None;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (IsOneOf(argument, {"--config", "-config"}) || IsSlashLetter(argument, 'c', true)) {
      configuration = true;
    } else if (IsOneOf(argument, {"--root", "-root"})) {
      root = true;
    } else if (IsOneOf(argument, {"--fullscreen"}) || IsSlashLetter(argument, 's')) {
      fullScreen = true;
    } else if (IsOneOf(argument, {"--window"})) {
      testWindow = true;
    } else if (IsOneOf(argument, {"--window-id", "-window-id"}) || IsSlashLetter(argument, 'p')) {
      if (i + 1 == argc) {
        *complaint = std::string(argument) + " needs a window id";
        return false;
      }
      if (!ParseWindowId(argv[++i], &previewWindow)) {
        *complaint = "\"" + std::string(argv[i]) + "\" is not a window id";
        return false;
      }
    } else {
      *complaint = "unknown argument \"" + std::string(argument) +
                   "\" (known: --root, --window-id ID, --fullscreen, --window, --config; --help lists them all)";
      return false;
    }
  }
  if (configuration) {
    commandLine->mode = HostMode::ConfigurationDialog;
  } else if (previewWindow != None) {
    commandLine->mode = HostMode::Preview;
    commandLine->window = previewWindow;
  } else if (root || (saverWindow != nullptr && !fullScreen && !testWindow)) {
    commandLine->mode = HostMode::GivenWindow;
    if (saverWindow != nullptr && !ParseWindowId(saverWindow, &commandLine->window)) {
      *complaint = "XSCREENSAVER_WINDOW=\"" + std::string(saverWindow) + "\" is not a window id";
      return false;
    }
  } else {
    commandLine->mode = fullScreen ? HostMode::OwnFullScreen : HostMode::TestWindow;
  }
  return true;
}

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

// Set when the loop starts. Before, a signal ends the program on the spot:
// set-up, the scene's start among it, may take longer than the second a
// screen-saver daemon waits, and nothing made so far needs tidying.
volatile sig_atomic_t loopRunning = 0;

void EndOnSignal(int) {
  if (!loopRunning) _exit(0);
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(host.signalPipe[1], &byte, 1);
  errno = savedErrno;
}

bool CatchEndingSignals() {
  if (pipe2(host.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action{};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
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
    host.frameTimer = StartedTimer(kFramePeriod);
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
                                       : MonitorRect{0, 0, kTestWindowWidth, kTestWindowHeight};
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

bool TimerDue(const RepeatingTimer& timer, Clock::time_point now) { return timer.running && timer.due <= now; }

// Next tick one period on; a timer that fell behind (a slow frame, a
// suspended machine) skips the ticks it missed rather than running them in a
// burst.
void RescheduleTimer(RepeatingTimer* timer, Clock::time_point now) {
  timer->due += timer->period;
  if (timer->due <= now) timer->due = now + timer->period;
}

bool WindowOnScreen() { return host.mapped && !host.fullyObscured; }

// A frame that drew nothing is not shown: the back buffer holds nothing
// defined after the previous swap.
void DrawFrame() {
  if (host.drawSceneFrame == nullptr || !host.drawSceneFrame()) return;
  if (host.doubleBuffered) {
    glXSwapBuffers(host.display, host.window);
  } else {
    glFlush();
  }
}

// Milliseconds until the next timer that has something to do, rounded up so
// that the loop never wakes just before it; -1 (wait for events alone) when
// none has.
int PollTimeout(Clock::time_point now) {
  bool any = false;
  Clock::time_point next{};
  if (host.threadTimer.running) {
    next = host.threadTimer.due;
    any = true;
  }
  if (host.frameTimer.running && WindowOnScreen()) {
    next = any ? std::min(next, host.frameTimer.due) : host.frameTimer.due;
    any = true;
  }
  if (!any) return -1;
  if (next <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

bool PointerMovedFarFromStart(int x, int y) {
  if (!host.pointerStartKnown) {
    host.pointerStartKnown = true;
    host.pointerStartX = x;
    host.pointerStartY = y;
  }
  return std::abs(x - host.pointerStartX) > kPointerMovementThreshold ||
         std::abs(y - host.pointerStartY) > kPointerMovementThreshold;
}

// Handles one event; true when it ends the program.
bool HandleEvent(XEvent* event) {
  if (event->xany.window != host.window) return false;
  const bool fullScreen = host.mode == HostMode::OwnFullScreen;
  switch (event->type) {
    case Expose:
      if (!host.frameTimer.running) {
        host.frameTimer = StartedTimer(kFramePeriod);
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
  loopRunning = 1;
  bool ending = false;
  while (!ending) {
    while (!ending && XPending(host.display) > 0) {
      XEvent event;
      XNextEvent(host.display, &event);
      ending = HandleEvent(&event);
    }
    if (!ending && host.xError.happened) ending = HandleXError();
    if (ending) break;

    Clock::time_point now = Clock::now();
    if (TimerDue(host.threadTimer, now)) {
      RescheduleTimer(&host.threadTimer, now);
      host.threadTick();
    }
    if (TimerDue(host.frameTimer, now)) {
      if (WindowOnScreen()) DrawFrame();
      // The next frame waits a whole period after this one is done, as a
      // screen-saver hack sleeps its delay after each frame: a renderer slower
      // than the period (software GL) then leaves the machine room to breathe
      // instead of drawing flat out.
      host.frameTimer.due = Clock::now() + host.frameTimer.period;
    }
    // The callbacks' round trips may have read events into Xlib's queue,
    // where poll cannot see them.
    XFlush(host.display);
    if (XEventsQueued(host.display, QueuedAlready) > 0) continue;

    pollfd watched[2] = {{connection, POLLIN, 0}, {host.signalPipe[0], POLLIN, 0}};
    if (poll(watched, 2, PollTimeout(Clock::now())) > 0 && (watched[1].revents & POLLIN) != 0) ending = true;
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

// ---------------------------------------------------------------- platform/host/host.h

void SetHostProgram(const HostProgram& program) { hostProgram = program; }

void SetStartupCallback(SceneCallback startScene) { host.startScene = startScene; }

void SetContextEndCallback(SceneCallback endScene) { host.endScene = endScene; }

void SetFrameCallback(FrameCallback drawSceneFrame) { host.drawSceneFrame = drawSceneFrame; }

bool IsPreviewMode() { return host.mode == HostMode::Preview; }

void GetDrawingAreaSize(int* width, int* height) {
  *width = host.area.width;
  *height = host.area.height;
}

double GetDrawingAreaScale() { return host.scale; }

void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick) {
  host.threadTick = tick;
  host.threadTimer = StartedTimer(std::chrono::milliseconds(periodMilliseconds));
}

// ---------------------------------------------------------------- the program

int RunX11Host(int argc, char** argv) {
  CommandLine commandLine;
  std::string complaint;
  if (!ParseCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"), &commandLine, &complaint)) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, complaint.c_str());
    return 2;
  }
  if (commandLine.mode == HostMode::ConfigurationDialog) {
    if (hostProgram.runConfigurationDialog != nullptr && hostProgram.runConfigurationDialog(&argc, &argv)) return 0;
    std::fprintf(stderr, "%s: no display to show the configuration dialog on\n", kProgramName);
    return 1;
  }
  host.mode = commandLine.mode;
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
  host.scale = ReadDesktopScale(host.display);

  const HostConfig config = hostProgram.provideConfig != nullptr ? hostProgram.provideConfig() : HostConfig{};
  host.doubleBuffered = config.doubleBuffered;
  const bool given = host.mode == HostMode::GivenWindow || host.mode == HostMode::Preview;
  if (!(given ? AdoptGivenWindow(commandLine.window, config) : MakeOwnWindow(config))) {
    ReleaseContext();
    return 1;
  }
  if (host.startScene != nullptr) host.startScene();
  ApplyViewport();
  RunLoop();
  if (host.endScene != nullptr) host.endScene();
  ReleaseContext();
  return 0;
}
