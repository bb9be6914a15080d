// The screen saver's X11 host as xscreensaver, a settings preview and a user
// meet it: the real Velmora.scr on a private Xvfb, drawing into windows this
// test makes, ending on SIGTERM and on input, refusing what it cannot run.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "temporary_folder.h"
#include "x11_server_fixture.h"

namespace {

// What the test paints its own windows with, so that it sees when the program
// has drawn over it.
constexpr unsigned long kFill = 0xFF00FF;
// The colour the scene clears each frame to, (5, 10, 30).
constexpr unsigned long kSceneBackground = 0x050A1E;

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

std::string Decimal(Window window) { return std::to_string(window); }

// `pattern` with "{hex}" and "{decimal}" replaced by the window's id.
std::string WithWindowId(std::string pattern, Window window) {
  for (const auto& [placeholder, value] :
       {std::pair<std::string, std::string>{"{hex}", Hex(window)}, {"{decimal}", Decimal(window)}}) {
    const size_t at = pattern.find(placeholder);
    if (at != std::string::npos) pattern.replace(at, placeholder.size(), value);
  }
  return pattern;
}

std::vector<std::string> WithWindowId(const std::vector<std::string>& patterns, Window window) {
  std::vector<std::string> filled;
  for (const std::string& pattern : patterns) filled.push_back(WithWindowId(pattern, window));
  return filled;
}

class X11HostTest : public XServerTest {
 protected:
  // A mapped and exposed top-level window of the default visual, filled with
  // kFill, as a settings dialog's preview or xscreensaver's own window.
  Window MakeMappedWindow(int width, int height) {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, kFill);
    XSelectInput(display_, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display_, window);
    EXPECT_TRUE(WaitForEvent(window, Expose));
    return window;
  }

  bool WaitForEvent(Window window, int type) {
    XEvent event;
    return WaitUntil([&] { return XCheckTypedWindowEvent(display_, window, type, &event) == True; });
  }

  // The pixel at (x, y) as 0xRRGGBB (Xvfb's 24-bit TrueColor); nothing when
  // the window cannot be read.
  std::optional<unsigned long> PixelAt(Window window, int x, int y) {
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // Whether a corner of the window shows the scene's background. Any one
  // will do: a star may sit on the others.
  bool ShowsSceneBackground(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    const int right = attributes.width - 3;
    const int bottom = attributes.height - 3;
    for (const auto& [x, y] : {std::pair{2, 2}, {right, 2}, {2, bottom}, {right, bottom}}) {
      if (PixelAt(window, x, y) == kSceneBackground) return true;
    }
    return false;
  }

  // Whether the middle of the window shows neither the fill nor the scene's
  // background: the globe, which the scene centres in the viewport.
  bool ShowsGlobeInTheMiddle(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    const std::optional<unsigned long> middle = PixelAt(window, attributes.width / 2, attributes.height / 2);
    return middle.has_value() && *middle != kFill && *middle != kSceneBackground;
  }
};

// ---------------------------------------------------------------- a given window

struct GivenWindowCase {
  const char* name;
  std::vector<std::string> args;         // "{hex}" and "{decimal}" stand for the window's id
  std::vector<std::string> environment;  // likewise
  int endingSignal;
  bool intoRootWindow = false;           // else into a window the test makes
};

void PrintTo(const GivenWindowCase& given, std::ostream* out) { *out << given.name; }

class GivenWindowTest : public X11HostTest, public ::testing::WithParamInterface<GivenWindowCase> {};

TEST_P(GivenWindowTest, DrawsIntoItMapsNothingOfItsOwnAndEndsOnTheSignal) {
  const GivenWindowCase& given = GetParam();
  const Window root = DefaultRootWindow(display_);
  const Window window = given.intoRootWindow ? root : MakeMappedWindow(320, 240);
  const std::vector<Window> topLevelsBefore = TopLevelWindows();
  const std::vector<Window> childrenBefore = ChildWindows(window);
  const ChildProcess child =
      StartScreenSaver(WithWindowId(given.args, window), WithWindowId(given.environment, window));

  EXPECT_TRUE(WaitUntil([&] { return ShowsSceneBackground(window); }))
      << "nothing drawn; stderr: " << ReadWholeFile(child.errPath).value_or("");
  EXPECT_TRUE(NewMappedChildren(root, topLevelsBefore).empty());
  EXPECT_TRUE(NewMappedChildren(window, childrenBefore).empty());

  ASSERT_TRUE(SignalChild(child.pid, given.endingSignal));
  EXPECT_EQ(WaitForExit(child), std::optional<int>(0)) << ReadWholeFile(child.errPath).value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GivenWindowTest,
    ::testing::Values(
        GivenWindowCase{"PreviewByHexId", {"--window-id", "{hex}"}, {}, SIGTERM},
        GivenWindowCase{"PreviewByDecimalId", {"-window-id", "{decimal}"}, {}, SIGTERM},
        GivenWindowCase{"PreviewTheWindowsWay", {"/p", "{decimal}"}, {}, SIGINT},
        GivenWindowCase{"PreviewWinsOverRoot", {"--root", "--window-id", "{hex}"}, {}, SIGTERM},
        GivenWindowCase{"SaverWindowHex", {"--root"}, {"XSCREENSAVER_WINDOW={hex}"}, SIGTERM},
        GivenWindowCase{"SaverWindowDecimal", {"-root"}, {"XSCREENSAVER_WINDOW={decimal}"}, SIGTERM},
        GivenWindowCase{"SaverWindowWithoutArguments", {}, {"XSCREENSAVER_WINDOW={hex}"}, SIGINT},
        GivenWindowCase{"RootWindow", {"--root"}, {}, SIGTERM, true}),
    [](const ::testing::TestParamInfo<GivenWindowCase>& info) { return std::string(info.param.name); });

TEST_F(X11HostTest, FollowsTheGivenWindowThroughResizeAndRemap) {
  const Window window = MakeMappedWindow(320, 240);
  const ChildProcess child = StartScreenSaver({"--window-id", Hex(window)});
  ASSERT_TRUE(WaitUntil([&] { return ShowsSceneBackground(window) && ShowsGlobeInTheMiddle(window); }))
      << ReadWholeFile(child.errPath).value_or("");

  // Twice the size: a viewport left at the old size would keep the globe in
  // the lower left quarter, and the middle would show the background.
  XResizeWindow(display_, window, 640, 480);
  XSync(display_, False);
  EXPECT_TRUE(WaitUntil([&] { return ShowsGlobeInTheMiddle(window); }));

  XUnmapWindow(display_, window);
  ASSERT_TRUE(WaitForEvent(window, UnmapNotify));
  XMapWindow(display_, window);
  ASSERT_TRUE(WaitForEvent(window, Expose));
  XClearWindow(display_, window);
  XSync(display_, False);
  EXPECT_TRUE(WaitUntil([&] { return ShowsSceneBackground(window); }));

  XDestroyWindow(display_, window);
  XSync(display_, False);
  EXPECT_EQ(WaitForExit(child), std::optional<int>(0)) << "the preview's window went away";
}

// The frames the saver has shown so far, as bench/swap_counter.c (preloaded)
// last wrote them; 0 before the first.
unsigned long long FramesShown(const std::string& counterPath) {
  unsigned long long frames = 0;
  std::sscanf(ReadWholeFile(counterPath).value_or("0").c_str(), "%llu", &frames);
  return frames;
}

enum class Hidden { Unmapped, CoveredWhole };

// Nobody sees a window that is unmapped or that another window covers whole:
// no frame is drawn for it, and drawing resumes as soon as it shows again.
TEST_F(X11HostTest, DrawsNoFrameWhileNobodyCanSeeTheWindow) {
  struct Case {
    Hidden hidden;
    const char* what;
  };
  for (const Case& c : {Case{Hidden::Unmapped, "unmapped"}, Case{Hidden::CoveredWhole, "covered whole"}}) {
    const Window window = MakeMappedWindow(320, 240);
    const std::string counter = configHome_ + "/frames-" + std::to_string(static_cast<int>(c.hidden));
    const ChildProcess child =
        StartScreenSaver({"--window-id", Hex(window)},
                         {"LD_PRELOAD=" + std::string(VELMORA_BIN_DIR) + "/libswap_counter.so",
                          "SWAP_COUNTER_FILE=" + counter,
                          // Under AddressSanitizer its run-time then loads after the counter.
                          "ASAN_OPTIONS=verify_asan_link_order=0"});
    ASSERT_TRUE(WaitUntil([&] { return FramesShown(counter) >= 3; })) << c.what;

    Window cover = None;
    if (c.hidden == Hidden::Unmapped) {
      XUnmapWindow(display_, window);
      ASSERT_TRUE(WaitForEvent(window, UnmapNotify));
    } else {
      cover = MakeMappedWindow(400, 300);
    }
    // A frame under way when the window went may still be shown; after
    // that, none for a second, some twenty frame periods.
    usleep(300000);
    const unsigned long long hiddenFrom = FramesShown(counter);
    usleep(1000000);
    EXPECT_EQ(FramesShown(counter), hiddenFrom) << "frames drawn while " << c.what;

    if (c.hidden == Hidden::Unmapped) {
      XMapWindow(display_, window);
    } else {
      XDestroyWindow(display_, cover);
    }
    XSync(display_, False);
    EXPECT_TRUE(WaitUntil([&] { return FramesShown(counter) >= hiddenFrom + 3; }))
        << "no frames once the window shows again, after " << c.what;

    kill(child.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(child), std::optional<int>(0)) << c.what;
    XDestroyWindow(display_, window);
    XSync(display_, False);
  }
}

// ---------------------------------------------------------------- what it refuses, and the dialog

struct OutcomeCase {
  std::vector<std::string> args;         // "{hex}" stands for a window that does not exist
  std::vector<std::string> environment;  // likewise
  int status;
  bool onStandardOutput;
  std::string lineContains;
};

TEST_F(X11HostTest, EndsAtOnceWithOneLineAndTheStatusOfItsStart) {
  // A window this client made and destroyed: its id names nothing now.
  const Window gone = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
  XDestroyWindow(display_, gone);
  XSync(display_, False);
  const std::vector<OutcomeCase> cases = {
      // The configuration dialog needs a display of its own choosing.
      {{"--config"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, false, "no display to show the configuration dialog"},
      {{"-config"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, false, "no display to show the configuration dialog"},
      {{"/c"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, false, "no display to show the configuration dialog"},
      {{"/c:1234"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, false, "no display to show the configuration dialog"},
      {{"--bogus"}, {}, 2, false, "\"--bogus\""},
      {{"--root", "-geometry"}, {}, 2, false, "\"-geometry\""},
      {{"--window-id"}, {}, 2, false, "--window-id needs a window id"},
      {{"/p", "0x"}, {}, 2, false, "\"0x\" is not a window id"},
      {{"--window-id", "12ab"}, {}, 2, false, "\"12ab\" is not a window id"},
      {{"--window-id", "0"}, {}, 2, false, "\"0\" is not a window id"},
      {{"--root"}, {"XSCREENSAVER_WINDOW=window"}, 2, false, "XSCREENSAVER_WINDOW"},
      {{"--window-id", "{hex}"}, {}, 1, false, "no window {hex}"},
      {{"--root"}, {"XSCREENSAVER_WINDOW={hex}"}, 1, false, "no window {hex}"},
  };
  for (const OutcomeCase& outcome : cases) {
    std::string started;
    for (const std::string& arg : outcome.args) started += arg + " ";
    for (const std::string& entry : outcome.environment) started += "with " + entry + " ";
    SCOPED_TRACE(started);
    const ProcessResult run =
        RunProgram("Velmora.scr", WithWindowId(outcome.args, gone), WithWindowId(outcome.environment, gone));
    EXPECT_EQ(run.status, outcome.status);
    const std::string& said = outcome.onStandardOutput ? run.out : run.err;
    EXPECT_NE(said.find(WithWindowId(outcome.lineContains, gone)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
}

// GTK is the configuration dialog's alone: the screen saver loads none of it
// at its start, the dialog's program does.
TEST(ScreenSaverProgramTest, OnlyTheDialogProgramLoadsGtk) {
  const std::pair<const char*, bool> cases[] = {{"Velmora.scr", false}, {"velmora-config", true}};
  for (const auto& [program, loadsGtk] : cases) {
    const ProcessResult libraries = RunProgram("/usr/bin/ldd", {std::string(VELMORA_BIN_DIR) + "/" + program});
    ASSERT_EQ(libraries.status, 0) << program << libraries.err;
    EXPECT_EQ(libraries.out.find("libgtk-3.so") != std::string::npos, loadsGtk) << program << libraries.out;
  }
}

// Without the dialog's program beside it, the configuration mode names what
// it looked for and why it could not start it, and fails; the display is
// never asked for.
TEST(ScreenSaverProgramTest, ConfigurationWithoutTheDialogProgramSaysSo) {
  std::string folder;
  ASSERT_TRUE(MakeTemporaryFolder("velmora-lone-saver", &folder));
  const std::string lone = folder + "/Velmora.scr";
  std::filesystem::copy_file(std::string(VELMORA_BIN_DIR) + "/Velmora.scr", lone);
  const ProcessResult run = RunProgram(lone, {"--config"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Velmora.scr: cannot start the configuration dialog " + folder +
                         "/velmora-config: No such file or directory\n");
  RemoveTemporaryFolder(folder);
}

// Every mode and every display switch is in the help, on standard output,
// and nothing runs.
TEST_F(X11HostTest, HelpListsEveryArgument) {
  for (const char* asked : {"--help", "-h"}) {
    const ProcessResult run = RunProgram("Velmora.scr", {"--root", asked}, {"DISPLAY="});
    EXPECT_EQ(run.status, 0) << asked << run.err;
    EXPECT_EQ(run.err, "") << asked;
    for (const char* argument : {"--window", "--fullscreen", "--root", "--window-id ID", "--config", "--x11",
                                 "--wayland", "--no-stars", "--no-panel", "--no-clouds", "--no-day-night", "--help"}) {
      EXPECT_NE(run.out.find(argument), std::string::npos) << asked << ": " << argument;
    }
  }
}

// ---------------------------------------------------------------- its own windows

enum class Ending { OrdinaryKey, Click, PointerMovedFar, EscapeKey, CloseRequest };

struct OwnWindowCase {
  const char* name;
  std::vector<std::string> args;
  bool fullScreen;
  Ending ending;
};

void PrintTo(const OwnWindowCase& own, std::ostream* out) { *out << own.name; }

class OwnWindowTest : public X11HostTest, public ::testing::WithParamInterface<OwnWindowCase> {
 protected:
  // Sends a key or button press to the window, filled in as the server would
  // fill it; `press` is the xkey or xbutton member of a whole XEvent.
  template <typename InputEvent>
  void SendPress(Window window, InputEvent* press, int type, long mask) {
    press->type = type;
    press->display = display_;
    press->window = window;
    press->root = DefaultRootWindow(display_);
    press->same_screen = True;
    XSendEvent(display_, window, True, mask, reinterpret_cast<XEvent*>(press));
  }

  void SendKey(Window window, KeySym key) {
    XEvent event{};
    event.xkey.keycode = XKeysymToKeycode(display_, key);
    SendPress(window, &event.xkey, KeyPress, KeyPressMask);
  }

  void SendClick(Window window) {
    XEvent event{};
    event.xbutton.button = Button1;
    SendPress(window, &event.xbutton, ButtonPress, ButtonPressMask);
  }

  // A real movement: the server moves the pointer and reports the motion to
  // the window under it.
  void MovePointerFar() {
    Window root, child;
    int x = 0, y = 0, windowX, windowY;
    unsigned buttons;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x < 512 ? x + 300 : x - 300,
                 y < 384 ? y + 200 : y - 200);
  }

  void SendCloseRequest(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
  }
};

TEST_P(OwnWindowTest, ShowsItsWindowAndEndsOnItsInput) {
  const OwnWindowCase& own = GetParam();
  const std::vector<Window> before = TopLevelWindows();
  const ChildProcess child = StartScreenSaver(own.args, {});
  const Window window = WaitForNewMappedTopLevel(before);
  ASSERT_NE(window, static_cast<Window>(None)) << ReadWholeFile(child.errPath).value_or("");
  EXPECT_TRUE(WaitUntil([&] { return ShowsSceneBackground(window); }));

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  if (own.fullScreen) {
    EXPECT_EQ(attributes.override_redirect, True);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, DisplayWidth(display_, DefaultScreen(display_)));
    EXPECT_EQ(attributes.height, DisplayHeight(display_, DefaultScreen(display_)));
  } else {
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(display_, window, &title));
    EXPECT_STREQ(title, "Velmora");
    XFree(title);
    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 576);
  }
  // Mapping its window under the pointer must not have ended it.
  ASSERT_TRUE(StillRunning(child));

  switch (own.ending) {
    case Ending::OrdinaryKey: SendKey(window, XK_a); break;
    case Ending::EscapeKey: SendKey(window, XK_Escape); break;
    case Ending::Click: SendClick(window); break;
    case Ending::PointerMovedFar: MovePointerFar(); break;
    case Ending::CloseRequest: SendCloseRequest(window); break;
  }
  XSync(display_, False);
  EXPECT_EQ(WaitForExit(child), std::optional<int>(0)) << ReadWholeFile(child.errPath).value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OwnWindowTest,
    ::testing::Values(OwnWindowCase{"FullScreenKey", {"--fullscreen"}, true, Ending::OrdinaryKey},
                      OwnWindowCase{"FullScreenClick", {"/s"}, true, Ending::Click},
                      OwnWindowCase{"FullScreenPointer", {"/S"}, true, Ending::PointerMovedFar},
                      OwnWindowCase{"TestWindowEscape", {}, false, Ending::EscapeKey},
                      OwnWindowCase{"TestWindowClosed", {"--window"}, false, Ending::CloseRequest}),
    [](const ::testing::TestParamInfo<OwnWindowCase>& info) { return std::string(info.param.name); });

}  // namespace
