// velmora-wallpaper on an X session without a desktop of its own: the
// picture goes into the root window's background pixmap, read back here
// pixel for pixel, and the pixmap it left before is freed.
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

}  // namespace
