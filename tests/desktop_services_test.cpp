// Which desktop a session's environment names, and velmora-wallpaper on KDE
// Plasma and XFCE, whose backgrounds are set through their services on the
// session bus. The test runs a private bus (dbus-daemon) and stands in for
// Plasma's shell and for xfconf on it, recording each call the program
// makes.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config_home_fixture.h"
#include "platform/desktop/desktop.h"
#include "png_read.h"
#include "run_program.h"

extern char** environ;

namespace {

constexpr char PLASMA_XML[] =
    "<node><interface name='org.kde.PlasmaShell'>"
    "<method name='evaluateScript'><arg type='s' direction='in'/><arg type='s' direction='out'/></method>"
    "</interface></node>";
constexpr char XFCONF_XML[] =
    "<node><interface name='org.xfce.Xfconf'>"
    "<method name='GetAllProperties'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='out'/></method>"
    "<method name='SetProperty'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='in'/></method>"
    "</interface></node>";

struct Call {
  std::string method;
  std::string arguments;  // as g_variant_print has them, types left out
};

// What the stand-ins were asked, and whether Plasma's shell refuses.
struct StandIn {
  std::vector<Call> calls;
  bool plasmaRefuses = false;
};
StandIn standIn;

void OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* arguments,
                  GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  // The script as it came; anything else as GVariant prints it.
  gchar* recorded = nullptr;
  if (name == "evaluateScript") {
    g_variant_get(arguments, "(s)", &recorded);
  } else {
    recorded = g_variant_print(arguments, FALSE);
  }
  standIn.calls.push_back({method, recorded});
  g_free(recorded);
  if (name == "evaluateScript") {
    if (standIn.plasmaRefuses) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.kde.plasmashell.Error", "no desktop to script");
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", ""));
    }
  } else if (name == "GetAllProperties") {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    for (const char* workspace : {"workspace0", "workspace1"}) {
      const std::string base = std::string("/backdrop/screen0/monitorHDMI-1/") + workspace;
      g_variant_builder_add(&properties, "{sv}", (base + "/last-image").c_str(), g_variant_new_string("/old.png"));
      g_variant_builder_add(&properties, "{sv}", (base + "/image-style").c_str(), g_variant_new_int32(5));
    }
    g_variant_builder_add(&properties, "{sv}", "/backdrop/single-workspace-mode", g_variant_new_boolean(TRUE));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &properties));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

class DesktopServicesTest : public ConfigHomeTest {
 protected:
  static void SetUpTestSuite() {
    int addressPipe[2];
    ASSERT_EQ(pipe(addressPipe), 0);
    const std::string fd = std::to_string(addressPipe[1]);
    const std::string printAddress = "--print-address=" + fd;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", printAddress.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&busPid_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    close(addressPipe[1]);
    char c;
    while (read(addressPipe[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(addressPipe[0]);
    ASSERT_FALSE(address_.empty()) << "dbus-daemon gave no address";
  }

  static void TearDownTestSuite() {
    kill(busPid_, SIGTERM);
    waitpid(busPid_, nullptr, 0);
  }

  void SetUp() override {
    ConfigHomeTest::SetUp();
    standIn = StandIn();
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(connection_, nullptr);
  }

  void TearDown() override {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    ConfigHomeTest::TearDown();
  }

  // Takes `service`'s name on the bus and serves `object` with the recorder.
  void StandInFor(const char* service, const char* object, const char* xml) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    ASSERT_NE(node, nullptr);
    static const GDBusInterfaceVTable vtable = {OnMethodCall, nullptr, nullptr, {}};
    EXPECT_GT(g_dbus_connection_register_object(connection_, object, node->interfaces[0], &vtable, nullptr, nullptr,
                                                nullptr),
              0u);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", service, 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
  }

  // Runs the program for `desktop`, serving the stand-ins' calls meanwhile;
  // its exit status, and its error output in *err.
  int RunWallpaper(const char* desktop, std::string* err) {
    const std::string errPath = configHome_ + "/err";
    const pid_t pid = StartProgram("velmora-wallpaper", {"--once", "--size", "32x24", "--desktop", desktop},
                                   {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_CACHE_HOME=" + CacheHome(),
                                    "DISPLAY=", "TZ=UTC"},
                                   errPath);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *err = ReadWholeFile(errPath).value_or("");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string CacheHome() const { return configHome_ + "/cache"; }

  // The one picture in the cache, whole; empty when there is not exactly one.
  std::string OnePicture() const {
    std::vector<std::string> paths;
    const std::string folder = CacheHome() + "/velmora";
    if (std::filesystem::exists(folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path().string());
    }
    RgbPicture picture;
    if (paths.size() != 1 || !ReadPngPicture(paths[0], &picture)) return "";
    return paths[0];
  }

  inline static pid_t busPid_ = -1;
  inline static std::string address_;
  GDBusConnection* connection_ = nullptr;
};

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

// The desktops that take a picture through their own services do so on X11
// and Wayland alike; any other X session has its root window; sway has its
// socket, named in SWAYSOCK also where nothing else says it is sway; any
// other Wayland session has nothing that can be set, and is told what can.
TEST(SessionDesktop, FromTheSessionsEnvironment) {
  struct Case {
    SessionEnvironment session;
    bool settable;
    Desktop desktop;
  };
  const Case cases[] = {
      {{"ubuntu:GNOME", "x11", nullptr}, true, Desktop::Gnome},
      {{"ubuntu:GNOME", "wayland", "wayland-0"}, true, Desktop::Gnome},
      {{"Budgie:GNOME", "wayland", "wayland-0"}, true, Desktop::Gnome},
      {{"X-Cinnamon", "wayland", "wayland-0"}, true, Desktop::Cinnamon},
      {{"mate", "x11", nullptr}, true, Desktop::Mate},
      {{"KDE", "wayland", "wayland-0"}, true, Desktop::Plasma},
      {{"XFCE", "wayland", "wayland-1"}, true, Desktop::Xfce},
      {{"LXQt", "x11", nullptr}, true, Desktop::X11},
      {{"i3", "x11", ""}, true, Desktop::X11},
      {{nullptr, nullptr, nullptr}, true, Desktop::X11},
      // startx from a console: the session is the console's.
      {{nullptr, "tty", nullptr}, true, Desktop::X11},
      {{"sway", "wayland", "wayland-1"}, true, Desktop::Sway},
      {{"sway:wlroots", nullptr, "wayland-1"}, true, Desktop::Sway},
      // sway or Hyprland started from a console: only WAYLAND_DISPLAY tells,
      // and sway's socket.
      {{nullptr, "tty", "wayland-1", "/run/user/1000/sway-ipc.1000.1234.sock"}, true, Desktop::Sway},
      {{"Hyprland", "tty", "wayland-1"}, false, Desktop::X11},
      {{"Hyprland", "tty", "wayland-1", ""}, false, Desktop::X11},
      {{nullptr, "Wayland", nullptr}, false, Desktop::X11},
      {{"LXQt", "wayland", "wayland-0"}, false, Desktop::X11},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.session.currentDesktop ? c.session.currentDesktop : "(unset)") + " " +
                             (c.session.sessionType ? c.session.sessionType : "(unset)") + " " +
                             (c.session.waylandDisplay ? c.session.waylandDisplay : "(unset)");
    // Any desktop but the one expected: a refusal leaves it as it was.
    const Desktop before = c.desktop == Desktop::Mate ? Desktop::Plasma : Desktop::Mate;
    Desktop desktop = before;
    std::string error;
    EXPECT_EQ(SessionDesktop(c.session, &desktop, &error), c.settable) << what;
    EXPECT_EQ(desktop, c.settable ? c.desktop : before) << what;
    if (c.settable) {
      EXPECT_EQ(error, "") << what;
    } else {
      const std::string named = c.session.currentDesktop != nullptr
                                    ? std::string("XDG_CURRENT_DESKTOP=") + c.session.currentDesktop
                                    : "XDG_CURRENT_DESKTOP is not set";
      EXPECT_EQ(error.rfind("cannot set the background of this Wayland session (" + named + "). Supported: GNOME", 0),
                0u)
          << what << ": " << error;
      for (const char* name : {"Cinnamon", "MATE", "KDE Plasma", "XFCE", "sway", "--desktop", "--out"}) {
        EXPECT_NE(error.find(name), std::string::npos) << what << ": " << error;
      }
    }
  }
}

TEST_F(DesktopServicesTest, PlasmaGetsAScriptSettingEveryDesktopsImage) {
  StandInFor("org.kde.plasmashell", "/PlasmaShell", PLASMA_XML);
  std::string err;
  ASSERT_EQ(RunWallpaper("kde", &err), 0) << err;
  const std::string picture = OnePicture();
  ASSERT_NE(picture, "");
  ASSERT_EQ(standIn.calls.size(), 1u);
  EXPECT_EQ(standIn.calls[0].method, "evaluateScript");
  const std::string& script = standIn.calls[0].arguments;
  EXPECT_NE(script.find("desktops()"), std::string::npos) << script;
  EXPECT_NE(script.find("wallpaperPlugin = \"org.kde.image\""), std::string::npos) << script;
  EXPECT_NE(script.find("[\"Wallpaper\", \"org.kde.image\", \"General\"]"), std::string::npos) << script;
  EXPECT_NE(script.find("writeConfig(\"Image\", \"" + FileUri(picture) + "\")"), std::string::npos) << script;
}

TEST_F(DesktopServicesTest, XfconfGetsThePictureForEachMonitorAndWorkspace) {
  StandInFor("org.xfce.Xfconf", "/org/xfce/Xfconf", XFCONF_XML);
  std::string err;
  ASSERT_EQ(RunWallpaper("xfce", &err), 0) << err;
  const std::string picture = OnePicture();
  ASSERT_NE(picture, "");
  ASSERT_EQ(standIn.calls.size(), 3u);
  EXPECT_EQ(standIn.calls[0].method, "GetAllProperties");
  EXPECT_EQ(standIn.calls[0].arguments, "('xfce4-desktop', '/backdrop')");
  std::vector<std::string> set;
  for (size_t i = 1; i < standIn.calls.size(); ++i) {
    EXPECT_EQ(standIn.calls[i].method, "SetProperty");
    set.push_back(standIn.calls[i].arguments);
  }
  std::sort(set.begin(), set.end());
  const std::string value = ", <'" + picture + "'>)";
  EXPECT_EQ(set, (std::vector<std::string>{
                     "('xfce4-desktop', '/backdrop/screen0/monitorHDMI-1/workspace0/last-image'" + value,
                     "('xfce4-desktop', '/backdrop/screen0/monitorHDMI-1/workspace1/last-image'" + value,
                 }));
}

// A desktop that is not running, or that refuses, is told of in one line,
// and the picture no desktop shows does not stay.
TEST_F(DesktopServicesTest, AMissingOrRefusingServiceFailsWithItsReason) {
  struct Case {
    const char* desktop;
    bool plasmaThere, plasmaRefuses;
    const char* reason;
  };
  const Case cases[] = {
      {"kde", false, false, "velmora-wallpaper: Plasma's shell did not take the picture: "},
      {"xfce", false, false, "velmora-wallpaper: xfconf did not list the backgrounds: "},
      {"kde", true, true, "velmora-wallpaper: Plasma's shell did not take the picture: no desktop to script\n"},
  };
  for (const Case& c : cases) {
    if (c.plasmaThere) StandInFor("org.kde.plasmashell", "/PlasmaShell", PLASMA_XML);
    standIn.plasmaRefuses = c.plasmaRefuses;
    std::string err;
    EXPECT_EQ(RunWallpaper(c.desktop, &err), 1) << c.desktop;
    // The last line; the scene may have said before it that it found no
    // textures, which these tests do not install.
    ASSERT_FALSE(err.empty());
    const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_EQ(last.rfind(c.reason, 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(CacheHome() + "/velmora") &&
                 !std::filesystem::is_empty(CacheHome() + "/velmora"))
        << c.desktop;
  }
}

}  // namespace
