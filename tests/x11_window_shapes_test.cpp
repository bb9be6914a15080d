// The real Velmora.scr in the windows it is given and makes, on a private
// Xvfb, and on a 2560x720 screen of two 1280x720 monitors (Xephyr with two
// Xinerama heads inside an Xvfb): the globe is round and centred in each
// window, or on the primary monitor of a root window. The screenshots, with
// the panel on, are kept in build/test-artifacts/ to be looked at.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/settings_store.h"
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

  static void Store(const char* name, unsigned char value) {
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, 1));
  }

  // With the stars, the panel and the night side off, only the globe is lit.
  static void ShowTheGlobeAlone() {
    Store("ShowStar", 0);
    Store("ShowText", 0);
    Store("ShowDayNight", 0);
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

  // The globe alone, checked; then the picture with the stars and the panel, kept.
  void CheckAndKeep(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    Window window, const Area& area, const std::string& name, bool ownWindow = false) {
    // The globe stays evenly lit in both, so that its middle shows whatever
    // the hour.
    ShowTheGlobeAlone();
    for (const bool panel : {false, true}) {
      if (panel) {
        Store("ShowStar", 1);
        Store("ShowText", 1);
      }
      // The previous run's picture must not pass for this one's.
      if (!ownWindow) {
        XClearWindow(display_, window);
        XSync(display_, False);
      }
      const std::vector<Window> before = TopLevelWindows();
      const ChildProcess child = StartScreenSaver(args, environment);
      const Window drawnInto = ownWindow ? WaitForNewMappedTopLevel(before) : window;
      ASSERT_NE(drawnInto, static_cast<Window>(None)) << ReadWholeFile(child.errPath).value_or("");
      if (ownWindow) {
        // Opaque: a visual of 24 bits, never an ARGB one a compositor would
        // blend with the desktop.
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display_, drawnInto, &attributes));
        EXPECT_EQ(attributes.depth, 24) << name;
      }
      const Picture picture = GrabOnceDrawn(drawnInto, area, child);
      if (panel) {
        KeepScreenshot(picture, name);
      } else {
        ExpectRoundAndCentred(picture, area, name);
      }
      kill(child.pid, SIGTERM);
      EXPECT_EQ(WaitForExit(child), std::optional<int>(0));
    }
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
    const Window window = MakeMappedWindow(0, 0, c.width, c.height);
    const std::string name = std::string(c.preview ? "x11_preview_" : "x11_saver_window_") +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.preview) {
      CheckAndKeep({"--window-id", Hex(window)}, {}, window, {0, 0, c.width, c.height}, name);
    } else {
      CheckAndKeep({"--root"}, {"XSCREENSAVER_WINDOW=" + Hex(window)}, window, {0, 0, c.width, c.height}, name);
    }
    XDestroyWindow(display_, window);
  }
}

TEST_F(OneScreen, OwnWindows) {
  CheckAndKeep({"--window"}, {}, None, {0, 0, 1024, 576}, "x11_test_window_1024x576", true);
  CheckAndKeep({"--fullscreen"}, {}, None, {0, 0, 1024, 768}, "x11_fullscreen_1024x768", true);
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
  kill(child.pid, SIGTERM);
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
  // The root window: the globe on the first monitor, not on the seam.
  CheckAndKeep({"--root"}, {}, DefaultRootWindow(display_), {0, 0, 1280, 720}, "x11_two_monitors_root");
  // Full screen covers the first monitor only.
  CheckAndKeep({"--fullscreen"}, {}, None, {0, 0, 1280, 720}, "x11_two_monitors_fullscreen", true);
  // The daemon's window on the second monitor.
  const Window right = MakeMappedWindow(1280, 0, 1280, 720);
  CheckAndKeep({"--root"}, {"XSCREENSAVER_WINDOW=" + Hex(right)}, right, {0, 0, 1280, 720},
               "x11_two_monitors_second_window");
}

}  // namespace
