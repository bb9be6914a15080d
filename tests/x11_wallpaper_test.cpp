// velmora-wallpaper on an X session without a desktop of its own: the
// picture goes into the root window's background pixmap, read back here
// pixel for pixel, and the pixmap it left before is freed; a root that a
// desktop's own window covers is left alone.
#include "x11_server_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <filesystem>

#include "png_read.h"
#include "run_program.h"

namespace {

class RootPictureTest : public XServerTest {
 protected:
  // Runs the program once for the x11 desktop; the picture it wrote.
  RgbPicture SetPicture(const std::vector<std::string>& extra) {
    const std::string cache = configHome_ + "/cache";
    std::vector<std::string> args = {"--once", "--desktop", "x11"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult run = RunProgram("velmora-wallpaper", args, {"TZ=UTC", "XDG_CACHE_HOME=" + cache});
    EXPECT_EQ(run.status, 0) << run.err;
    // The newest picture in the cache is the one just written.
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::directory_iterator(cache + "/velmora")) {
      if (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest)) newest = entry.path();
    }
    RgbPicture picture;
    EXPECT_TRUE(ReadPngPicture(newest.string(), &picture)) << newest;
    return picture;
  }

  Pixmap RootProperty(const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Pixmap pixmap = None;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, name, False), 0, 1, False,
                           XA_PIXMAP, &type, &format, &count, &after, &data) == Success &&
        type == XA_PIXMAP && count == 1) {
      pixmap = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return pixmap;
  }

  static size_t PictureCount(const std::string& cache) {
    if (!std::filesystem::exists(cache + "/velmora")) return 0;
    const auto pictures = std::filesystem::directory_iterator(cache + "/velmora");
    return static_cast<size_t>(std::distance(begin(pictures), end(pictures)));
  }

  bool Exists(Drawable drawable) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    return XGetGeometry(display_, drawable, &root, &x, &y, &width, &height, &border, &depth) != 0;
  }

  // How many pixels of `drawable` differ from the picture placed at
  // (left, top) within it; outside the picture, from `fill`.
  long DifferentPixels(Drawable drawable, const RgbPicture& picture, int left, int top, unsigned long fill) {
    XImage* image = XGetImage(display_, drawable, 0, 0, 1024, 768, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    long different = 0;
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1024; ++x) {
        unsigned long expected = fill;
        const int px = x - left, py = y - top;
        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) {
          const unsigned char* rgb = &picture.rgb[(static_cast<size_t>(py) * picture.width + px) * 3];
          expected = static_cast<unsigned long>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        }
        different += (XGetPixel(image, x, y) & 0xFFFFFF) != expected;
      }
    }
    XDestroyImage(image);
    return different;
  }
};

TEST_F(RootPictureTest, TheRootShowsThePictureAndTheOldPixmapGoes) {
  // The whole screen's size, from the X server.
  const RgbPicture first = SetPicture({});
  ASSERT_EQ(first.width, 1024);
  ASSERT_EQ(first.height, 768);
  const Pixmap firstPixmap = RootProperty("_XROOTPMAP_ID");
  ASSERT_NE(firstPixmap, None);
  EXPECT_EQ(RootProperty("ESETROOT_PMAP_ID"), firstPixmap);
  EXPECT_EQ(DifferentPixels(firstPixmap, first, 0, 0, 0), 0);
  EXPECT_EQ(DifferentPixels(DefaultRootWindow(display_), first, 0, 0, 0), 0);

  // A smaller picture is centred on its corner's colour; the pixmap left
  // for it to free is freed.
  const RgbPicture second = SetPicture({"--size", "320x200"});
  ASSERT_EQ(second.width, 320);
  const Pixmap secondPixmap = RootProperty("_XROOTPMAP_ID");
  ASSERT_NE(secondPixmap, None);
  EXPECT_NE(secondPixmap, firstPixmap);
  EXPECT_EQ(RootProperty("ESETROOT_PMAP_ID"), secondPixmap);
  EXPECT_FALSE(Exists(firstPixmap));
  const unsigned long corner = static_cast<unsigned long>(second.rgb[0]) << 16 | second.rgb[1] << 8 | second.rgb[2];
  EXPECT_EQ(DifferentPixels(secondPixmap, second, (1024 - 320) / 2, (768 - 200) / 2, corner), 0);
  EXPECT_EQ(DifferentPixels(DefaultRootWindow(display_), second, (1024 - 320) / 2, (768 - 200) / 2, corner), 0);
}

// A background someone set after us without leaving it to be freed (the two
// properties differ) may be in use: it stays, and so does its client.
TEST_F(RootPictureTest, APixmapNotLeftToBeFreedStays) {
  SetPicture({"--size", "64x48"});
  const Window root = DefaultRootWindow(display_);
  const Pixmap theirs = XCreatePixmap(display_, root, 8, 8, DefaultDepth(display_, DefaultScreen(display_)));
  const unsigned long id = theirs;
  XChangeProperty(display_, root, XInternAtom(display_, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&id), 1);
  XSync(display_, False);
  SetPicture({"--size", "64x48"});
  EXPECT_TRUE(Exists(theirs));
  EXPECT_NE(RootProperty("_XROOTPMAP_ID"), theirs);
}

// A desktop's own window (a file manager's, with the icons) over the root
// hides whatever the root shows: an X session that XDG_CURRENT_DESKTOP does
// not name gets its root painted only where no such window covers it, and
// is otherwise told what can be set. A user who names x11 gets the root
// painted even so.
TEST_F(RootPictureTest, DesktopWindowsCoveringTheRootAreRefusedUnlessX11IsNamed) {
  struct Area {
    int x, y, width, height;
    int border = 0;
    const char* program = "filer";
  };
  struct Case {
    const char* what;
    std::vector<Area> desktopWindows;
    bool mapped;
    bool framed;  // in a window manager's frame, listed in _NET_CLIENT_LIST
    std::vector<std::string> args;
    bool refused;
  };
  const Case cases[] = {
      {"one over the whole screen", {{0, 0, 1024, 768}}, true, false, {}, true},
      {"one for each half", {{0, 0, 512, 768}, {512, 0, 512, 768}}, true, false, {}, true},
      {"framed by the window manager", {{0, 0, 1024, 768}}, true, true, {}, true},
      {"one whose border reaches the screen's edges", {{0, 0, 1022, 766, 1}}, true, false, {}, true},
      // The message names the one that covers the screen.
      {"one over the whole screen above a system monitor's",
       {{800, 20, 200, 300, 0, "gauges"}, {0, 0, 1024, 768}},
       true,
       false,
       {},
       true},
      {"a small one, a system monitor's", {{800, 20, 200, 300}}, true, false, {}, false},
      {"one over the whole screen, unmapped", {{0, 0, 1024, 768}}, false, false, {}, false},
      {"one over the whole screen, with x11 named", {{0, 0, 1024, 768}}, true, false, {"--desktop", "x11"}, false},
  };
  const Window root = DefaultRootWindow(display_);
  const Atom windowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  const unsigned long desktopType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  const Atom clientList = XInternAtom(display_, "_NET_CLIENT_LIST", False);
  const std::string cache = configHome_ + "/cache";
  for (const Case& c : cases) {
    std::vector<Window> made, clients;
    for (const Area& area : c.desktopWindows) {
      Window parent = root;
      int x = area.x, y = area.y;
      if (c.framed) {
        parent = XCreateSimpleWindow(display_, root, area.x, area.y, area.width, area.height, 0, 0, 0);
        XMapWindow(display_, parent);
        made.push_back(parent);
        x = y = 0;
      }
      const Window window =
          XCreateSimpleWindow(display_, parent, x, y, area.width, area.height, area.border, 0, 0x336699);
      XChangeProperty(display_, window, windowType, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&desktopType), 1);
      std::string name = area.program, windowClass = "Desktop";
      XClassHint hint = {name.data(), windowClass.data()};
      XSetClassHint(display_, window, &hint);
      if (c.mapped) XMapWindow(display_, window);
      made.push_back(window);
      clients.push_back(window);
    }
    if (c.framed) {
      XChangeProperty(display_, root, clientList, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clients.data()), static_cast<int>(clients.size()));
    }
    XSync(display_, False);
    const Pixmap before = RootProperty("_XROOTPMAP_ID");
    const size_t picturesBefore = PictureCount(cache);
    std::vector<std::string> args = {"--once", "--size", "64x48"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run =
        RunProgram("velmora-wallpaper", args,
                   {"TZ=UTC", "XDG_CACHE_HOME=" + cache, "XDG_CURRENT_DESKTOP=LXQt", "XDG_SESSION_TYPE=x11",
                    "WAYLAND_DISPLAY="});
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << c.what;
      EXPECT_NE(run.err.find("velmora-wallpaper: the desktop window of filer covers the X root window: a picture "
                             "there would not be seen. Supported: GNOME"),
                std::string::npos)
          << c.what << ": " << run.err;
      EXPECT_EQ(RootProperty("_XROOTPMAP_ID"), before) << c.what;
      EXPECT_EQ(PictureCount(cache), picturesBefore) << c.what << ": a picture nobody sees was kept";
    } else {
      EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
      EXPECT_NE(RootProperty("_XROOTPMAP_ID"), before) << c.what;
    }
    for (auto window = made.rbegin(); window != made.rend(); ++window) XDestroyWindow(display_, *window);
    XDeleteProperty(display_, root, clientList);
    XSync(display_, False);
  }
}

}  // namespace
