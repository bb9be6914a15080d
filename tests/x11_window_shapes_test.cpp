// The real Velmora.scr in the windows it is given and makes, on a private
// Xvfb, and on a 2560x720 screen of two 1280x720 monitors (Xephyr with two
// Xinerama heads inside an Xvfb): the globe is round and centred in each
// window, or on the primary monitor of a root window. The screenshots, with
// the panel on, are kept in build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "display_settings.h"
#include "picture_checks.h"
#include "x11_server_fixture.h"

namespace {

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

class WindowShapes : public XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
  }


  Window MakeMappedWindow(int x, int y, int width, int height) {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0, 0xFF00FF);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // stays where it is put, as a daemon's window does
    XChangeWindowAttributes(display_, window, CWOverrideRedirect, &attributes);
    XSelectInput(display_, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display_, window);
    XEvent event;
    EXPECT_TRUE(WaitUntil([&] { return XCheckTypedWindowEvent(display_, window, Expose, &event) == True; }));
    return window;
  }

  std::optional<Picture> Grab(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Picture picture{attributes.width, attributes.height, {}};
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        unsigned char* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
        p[0] = (pixel >> 16) & 0xFF;
        p[1] = (pixel >> 8) & 0xFF;
        p[2] = pixel & 0xFF;
        p[3] = 0xFF;
      }
    }
    XDestroyImage(image);
    return picture;
  }

  // The window's picture once the globe has been drawn in the middle of
  // `area` and the picture has held still for a frame or two.
  Picture GrabOnceDrawn(Window window, const Area& area, const ChildProcess& child) {
    std::optional<Picture> picture;
    const bool drawn = WaitUntil([&] {
      picture = Grab(window);
      if (!picture) return false;
      const unsigned char* middle = picture->At(area.x + area.width / 2, area.y + area.height / 2);
      return middle[0] + middle[1] + middle[2] > 600 && !(middle[0] == 0xFF && middle[2] == 0xFF);
    });
    EXPECT_TRUE(drawn) << "no globe; stderr: " << ReadWholeFile(child.errPath).value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    picture = Grab(window);
    return picture.value_or(Picture{});
  }

  // Runs the saver until it has drawn, and grabs its picture: from `window`,
  // or from its own new window. Ends it as the daemon would.
  Picture RunAndGrab(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                     Window window, const Area& area, bool ownWindow) {
    const std::vector<Window> before = TopLevelWindows();
    const ChildProcess child = StartScreenSaver(args, environment);
    const Window drawnInto = ownWindow ? WaitForNewMappedTopLevel(before) : window;
    EXPECT_NE(drawnInto, static_cast<Window>(None)) << ReadWholeFile(child.errPath).value_or("");
    if (drawnInto == None) return Picture{};
    if (ownWindow) {
      // Opaque: a visual of 24 bits, never an ARGB one a compositor would
      // blend with the desktop.
      XWindowAttributes attributes;
      EXPECT_TRUE(XGetWindowAttributes(display_, drawnInto, &attributes));
      EXPECT_EQ(attributes.depth, 24);
    }
    const Picture picture = GrabOnceDrawn(drawnInto, area, child);
    SignalChild(child.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(child), std::optional<int>(0)) << ReadWholeFile(child.errPath).value_or("");
    return picture;
  }

  // The globe alone, round and centred in `area`; then the picture with the
  // stars and the panel, kept. `makeWindow` gives a fresh window for each run
  // (None for the program's own), so that no run's picture passes for the next's.
  void CheckAndKeep(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    const std::function<Window()>& makeWindow, const Area& area, const std::string& name,
                    bool ownWindow = false) {
    // The globe stays evenly lit in both, so that its middle shows whatever
    // the hour.
    ShowTheGlobeAlone();
    Window window = makeWindow();
    ExpectRoundAndCentred(RunAndGrab(WithId(args, window), WithId(environment, window), window, area, ownWindow),
                          area, name);
    StoreSettingByte("ShowStar", 1);
    StoreSettingByte("ShowText", 1);
    window = makeWindow();
    KeepScreenshot(RunAndGrab(WithId(args, window), WithId(environment, window), window, area, ownWindow), name);
  }

  // `patterns` with "{id}" replaced by the window's id in hexadecimal.
  static std::vector<std::string> WithId(std::vector<std::string> patterns, Window window) {
    for (std::string& pattern : patterns) {
      const size_t at = pattern.find("{id}");
      if (at != std::string::npos) pattern.replace(at, 4, Hex(window));
    }
    return patterns;
  }
};

// ---------------------------------------------------------------- one screen, 1024x768

using OneScreen = WindowShapes;

TEST_F(OneScreen, GivenWindowsOfEveryShape) {
  struct Case {
    int width, height;
    bool preview;  // --window-id; else XSCREENSAVER_WINDOW, as the daemon and its settings preview give it
  };
  for (const Case& c : {Case{320, 240, true}, Case{600, 600, true}, Case{320, 240, false}, Case{600, 600, false},
                        Case{1024, 576, false}, Case{400, 700, false}}) {
    const std::string name = std::string(c.preview ? "x11_preview_" : "x11_saver_window_") +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    Window window = None;
    const auto freshWindow = [&] {
      if (window != None) XDestroyWindow(display_, window);
      window = MakeMappedWindow(0, 0, c.width, c.height);
      return window;
    };
    if (c.preview) {
      CheckAndKeep({"--window-id", "{id}"}, {}, freshWindow, {0, 0, c.width, c.height}, name);
    } else {
      CheckAndKeep({"--root"}, {"XSCREENSAVER_WINDOW={id}"}, freshWindow, {0, 0, c.width, c.height}, name);
    }
    XDestroyWindow(display_, window);
  }
}

TEST_F(OneScreen, OwnWindows) {
  const auto none = [] { return static_cast<Window>(None); };
  CheckAndKeep({"--window"}, {}, none, {0, 0, 1024, 576}, "x11_test_window_1024x576", true);
  CheckAndKeep({"--fullscreen"}, {}, none, {0, 0, 1024, 768}, "x11_fullscreen_1024x768", true);
}

TEST_F(OneScreen, FollowsAResizeToAnotherShape) {
  ShowTheGlobeAlone();
  const Window window = MakeMappedWindow(0, 0, 320, 240);
  const ChildProcess child = StartScreenSaver({"--window-id", Hex(window)});
  GrabOnceDrawn(window, {0, 0, 320, 240}, child);
  XResizeWindow(display_, window, 300, 600);
  XSync(display_, False);
  // The globe leaves its old place once the scene has taken the new shape.
  std::optional<Picture> picture;
  EXPECT_TRUE(WaitUntil([&] {
    picture = Grab(window);
    if (!picture || picture->height != 600) return false;
    const Disc disc = FindLitDisc(*picture, {0, 0, 300, 600});
    return disc.Width() > 0 && std::abs(disc.CentreY() - 300) < 3;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  picture = Grab(window);
  ASSERT_TRUE(picture);
  ExpectRoundAndCentred(*picture, {0, 0, 300, 600}, "resized to 300x600");
  SignalChild(child.pid, SIGTERM);
  EXPECT_EQ(WaitForExit(child), std::optional<int>(0));
}

// ---------------------------------------------------------------- two monitors side by side

class TwoMonitors : public WindowShapes {
 protected:
  static void SetUpTestSuite() {
    StartServer("Xvfb", {"-screen", "0", "2560x720x24"});
    StartServer("Xephyr", {"+xinerama", "-screen", "1280x720+0+0", "-screen", "1280x720+1280+0"});
    unsetenv("XSCREENSAVER_WINDOW");
  }
};

TEST_F(TwoMonitors, EachWindowAndTheRootsPrimaryMonitor) {
  ASSERT_EQ(DisplayWidth(display_, DefaultScreen(display_)), 2560);
  // The root window: the globe on the first monitor, not on the seam. The
  // root is cleared to its background before each run.
  const auto clearedRoot = [this] {
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
    return DefaultRootWindow(display_);
  };
  CheckAndKeep({"--root"}, {}, clearedRoot, {0, 0, 1280, 720}, "x11_two_monitors_root");
  // Full screen covers the first monitor only.
  CheckAndKeep({"--fullscreen"}, {}, [] { return static_cast<Window>(None); }, {0, 0, 1280, 720},
               "x11_two_monitors_fullscreen", true);
  // The daemon's window on the second monitor.
  Window window = None;
  const auto freshWindow = [&] {
    if (window != None) XDestroyWindow(display_, window);
    window = MakeMappedWindow(1280, 0, 1280, 720);
    return window;
  };
  CheckAndKeep({"--root"}, {"XSCREENSAVER_WINDOW={id}"}, freshWindow, {0, 0, 1280, 720},
               "x11_two_monitors_second_window");
  XDestroyWindow(display_, window);
}

// ---------------------------------------------------------------- a 4K screen, unscaled and at 200 %

class FourKScreen : public WindowShapes {
 protected:
  static void SetUpTestSuite() {
    StartServer("Xvfb", {"-screen", "0", "3840x2160x24"});
    unsetenv("XSCREENSAVER_WINDOW");
  }
  // Loads `resources` into the root window's resources as a desktop's
  // session does at login.
  void MergeResources(const std::string& resources) {
    const std::string path = configHome_ + "/resources";
    std::ofstream(path) << resources;
    const ProcessResult merged = RunProgram("/usr/bin/xrdb", {"-merge", path});
    ASSERT_EQ(merged.status, 0) << merged.err;
  }
};

// A desktop at 200 % (Xft.dpi 192) gets the panel at twice the size, in the
// same places; one that says nothing keeps the unscaled one.
TEST_F(FourKScreen, ThePanelFollowsTheDesktopsScale) {
  ShowTheGlobeAlone();
  StoreSettingByte("ShowText", 1);
  const Area screen{0, 0, 3840, 2160};
  const Picture unscaled = RunAndGrab({"--fullscreen"}, {}, None, screen, true);
  KeepScreenshot(unscaled, "x11_fullscreen_3840x2160");
  MergeResources("Xft.dpi: 192\n");
  const Picture scaled = RunAndGrab({"--fullscreen"}, {}, None, screen, true);
  KeepScreenshot(scaled, "x11_fullscreen_3840x2160_xft_dpi_192");
  ExpectRoundAndCentred(scaled, screen, "4K at 200 %");
  const int clock = ClockHeight(unscaled, screen), scaledClock = ClockHeight(scaled, screen);
  ASSERT_GT(clock, 20);
  EXPECT_NEAR(scaledClock, 2.0 * clock, 0.08 * clock) << clock << " px unscaled";
}

}  // namespace
