// velmora-wallpaper as a user runs it, on a GNOME-style desktop whose
// settings are GSettings' real schemas over the keyfile backend in the
// test's own configuration folder: the key it sets, the pictures it keeps,
// its malformed options, and what a SIGTERM leaves behind.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "kill_trials.h"
#include "picture_checks.h"
#include "png_read.h"
#include "run_program.h"

namespace {

constexpr char PROGRAM[] = "velmora-wallpaper";

class VelmoraWallpaperTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    cacheFolder_ = configHome_ + "/cache/velmora";
    environment_ = {"TZ=UTC",
                    "XDG_CACHE_HOME=" + configHome_ + "/cache",
                    "GSETTINGS_BACKEND=keyfile",
                    std::string("GSETTINGS_SCHEMA_DIR=") + VELMORA_GSETTINGS_SCHEMAS,
                    "XDG_CURRENT_DESKTOP=ubuntu:GNOME",
                    "DISPLAY="};
  }

  ProcessResult Wallpaper(const std::vector<std::string>& args) const { return RunProgram(PROGRAM, args, environment_); }

  pid_t StartWallpaper(const std::vector<std::string>& args) const {
    const pid_t pid = StartProgram(PROGRAM, args, environment_, "/dev/null");
    EXPECT_GT(pid, 0);
    return pid;
  }

  // A GNOME background key as the keyfile backend stored it; empty when unset.
  std::string GnomeKey(const char* key) const {
    GKeyFile* file = g_key_file_new();
    std::string value;
    const std::string path = configHome_ + "/glib-2.0/settings/keyfile";
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
      gchar* text = g_key_file_get_value(file, "org/gnome/desktop/background", key, nullptr);
      GVariant* parsed = text != nullptr ? g_variant_parse(G_VARIANT_TYPE_STRING, text, nullptr, nullptr, nullptr)
                                         : nullptr;
      if (parsed != nullptr) {
        value = g_variant_get_string(parsed, nullptr);
        g_variant_unref(parsed);
      }
      g_free(text);
    }
    g_key_file_free(file);
    return value;
  }

  std::vector<std::string> CacheNames() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(cacheFolder_)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string cacheFolder_;
  std::vector<std::string> environment_;
};

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

TEST_F(VelmoraWallpaperTest, MalformedOptionsExitWith2AndOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option: '--bogus'"},
      {{"-x"}, "unknown option: '-x'"},
      {{"--o"}, "ambiguous option: '--o'"},
      {{"--once=yes"}, "option takes no value: '--once=yes'"},
      {{"--every"}, "missing value after: '--every'"},
      {{"--every", "0"}, "--every wants minutes from 1 to 1440, not: '0'"},
      {{"--every", "1441"}, "--every wants minutes from 1 to 1440, not: '1441'"},
      {{"--every=2.5"}, "--every wants minutes from 1 to 1440, not: '2.5'"},
      {{"--size", "640"}, "--size wants WIDTHxHEIGHT, each 16 to 8192, not: '640'"},
      {{"--size", "15x480"}, "--size wants WIDTHxHEIGHT, each 16 to 8192, not: '15x480'"},
      {{"--size", "640x\n480"}, "--size wants WIDTHxHEIGHT, each 16 to 8192, not: '640x\\x0a480'"},
      {{"--desktop", "windows"}, "--desktop wants gnome, cinnamon, mate, kde, xfce, sway or x11, not: 'windows'"},
      {{"--out", ""}, "--out wants a file name"},
      {{"--desktop", "kde", "--out", "a.png"}, "--desktop and --out exclude each other: --out leaves the desktop alone"},
      {{"--once", "now"}, "unexpected argument: 'now'"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Wallpaper(c.args);
    EXPECT_EQ(run.status, 2) << Joined(c.args);
    EXPECT_EQ(run.out, "") << Joined(c.args);
    EXPECT_EQ(run.err, "velmora-wallpaper: " + c.problem + "\nTry 'velmora-wallpaper --help'.\n") << Joined(c.args);
  }
  EXPECT_TRUE(CacheNames().empty());
  EXPECT_EQ(GnomeKey("picture-uri"), "");
}

// Each run names a new file, so that the desktop notices; the cache keeps the
// picture shown and the one before it.
TEST_F(VelmoraWallpaperTest, GnomeKeysNameEachNewPictureAndTheLastTwoAreKept) {
  std::vector<std::string> shown;
  for (int runs = 1; runs <= 3; ++runs) {
    const ProcessResult run = Wallpaper({"--once", "--size", "64x48"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string uri = GnomeKey("picture-uri");
    EXPECT_EQ(GnomeKey("picture-uri-dark"), uri);
    const std::vector<std::string> names = CacheNames();
    const auto named = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      return FileUri(cacheFolder_ + "/" + name) == uri;
    });
    ASSERT_NE(named, names.end()) << uri;
    EXPECT_EQ(named->rfind("wallpaper-", 0), 0u) << *named;
    RgbPicture picture;
    ASSERT_TRUE(ReadPngPicture(cacheFolder_ + "/" + *named, &picture)) << *named;
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), *named) == shown.end()) << *named << " again";
    shown.push_back(*named);
    std::vector<std::string> expected(shown.end() - std::min<int>(runs, 2), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "after run " << runs;
  }
}

TEST_F(VelmoraWallpaperTest, ADesktopWhoseSchemaIsMissingIsNamedAndNoPictureStays) {
  for (const char* desktop : {"cinnamon", "mate"}) {
    const ProcessResult run = Wallpaper({"--once", "--size", "32x32", "--desktop", desktop});
    EXPECT_EQ(run.status, 1) << desktop;
    EXPECT_NE(run.err.find(std::string("velmora-wallpaper: the settings schema org.") + desktop), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("is not installed"), std::string::npos) << run.err;
    EXPECT_TRUE(CacheNames().empty()) << desktop;
  }
}

// GNOME on Wayland takes the picture as on X11. Any other Wayland session
// but sway's has no background that can be set: the program says which can, at once
// and with status 1, also as the loop, which would fail every time; --out
// still writes the picture, and a desktop the user names is served.
TEST_F(VelmoraWallpaperTest, AWaylandSessionWithNoDesktopToSetFailsNamingThoseThatCanBe) {
  struct Case {
    const char* currentDesktop;
    std::vector<std::string> args;
    int status;
    std::string firstWords;  // of the last line of the error output
  };
  const std::string refusal =
      "velmora-wallpaper: cannot set the background of this Wayland session (XDG_CURRENT_DESKTOP=Hyprland). "
      "Supported: GNOME (also Ubuntu, Budgie, Unity), Cinnamon, MATE, KDE Plasma and XFCE, on X11 or Wayland; "
      "sway; ";
  const std::string out = configHome_ + "/earth.png";
  const Case cases[] = {
      {"ubuntu:GNOME", {"--once", "--size", "32x24"}, 0, ""},
      {"Hyprland", {"--once", "--size", "32x24"}, 1, refusal},
      {"Hyprland", {"--size", "32x24"}, 1, refusal},
      {"Hyprland", {"--once", "--size", "32x24", "--out", out}, 0, ""},
      // Not refused for the session: it goes on to look for an X display.
      {"Hyprland", {"--once", "--size", "32x24", "--desktop", "x11"}, 1,
       "velmora-wallpaper: no X display: DISPLAY is not set"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = environment_;
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("XDG_CURRENT_DESKTOP="); });
    environment.insert(environment.end(), {std::string("XDG_CURRENT_DESKTOP=") + c.currentDesktop,
                                           "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-1"});
    const std::vector<std::string> picturesBefore = CacheNames();
    const ProcessResult run = RunProgram(PROGRAM, c.args, environment);
    EXPECT_EQ(run.status, c.status) << c.currentDesktop << " " << Joined(c.args) << ": " << run.err;
    if (c.status == 0) continue;
    // The last line; the scene may have said before it that it found no
    // textures, which these tests do not install.
    ASSERT_FALSE(run.err.empty());
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(last.rfind(c.firstWords, 0), 0u) << Joined(c.args) << ": " << run.err;
    if (c.firstWords == refusal) {
      EXPECT_NE(last.find("--desktop gnome|cinnamon|mate|kde|xfce|sway|x11"), std::string::npos) << last;
      EXPECT_EQ(CacheNames(), picturesBefore) << Joined(c.args);
    }
  }
  EXPECT_NE(GnomeKey("picture-uri"), "");
  RgbPicture picture;
  EXPECT_TRUE(ReadPngPicture(out, &picture));
}

// SIGTERM at any moment of a run: the picture the key names is whole, and
// no file under a picture's name is cut short, and no temporary is left.
TEST_F(VelmoraWallpaperTest, SigtermLeavesNoPartialPictureAndNoTemporary) {
  std::mt19937 random(20261215);
  const std::vector<std::string> args = {"--once", "--size", "1280x720"};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Wallpaper(args).status, 0);
  // The file is written in the second half of a run, after the rendering:
  // most signals land there.
  const long whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                         .count();
  std::uniform_int_distribution<long> delay(whole / 3, whole);
  const int trials = KillTrials(12);
  for (int trial = 0; trial < trials; ++trial) {
    const pid_t pid = StartWallpaper(args);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ASSERT_TRUE(SignalChild(pid, SIGTERM));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (const std::string& name : CacheNames()) {
      EXPECT_TRUE(name.starts_with("wallpaper-") && name.ends_with(".png")) << "trial " << trial << ": " << name;
      RgbPicture picture;
      EXPECT_TRUE(ReadPngPicture(cacheFolder_ + "/" + name, &picture)) << "trial " << trial << ": " << name;
    }
  }
}

// --out through a symbolic link replaces the file the link names and keeps
// its permission bits; the link stays a link.
TEST_F(VelmoraWallpaperTest, OutThroughALinkReplacesTheFileItNamesKeepingItsMode) {
  const std::string target = configHome_ + "/picture.png";
  const std::string link = configHome_ + "/link.png";
  std::ofstream(target) << "old";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink("picture.png", link);
  const ProcessResult run = Wallpaper({"--once", "--size", "40x30", "--out", link});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  RgbPicture picture;
  ASSERT_TRUE(ReadPngPicture(target, &picture));
  EXPECT_EQ(picture.width, 40);
  struct stat facts;
  ASSERT_EQ(stat(target.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  for (const auto& entry : std::filesystem::directory_iterator(configHome_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".picture.png.")) << "a temporary left";
  }
}

// A writer killed without its handler (SIGKILL) leaves its temporary under a
// dot-name; the next picture sweeps it once it is clearly abandoned, and
// leaves one young enough to be another writer's.
TEST_F(VelmoraWallpaperTest, TemporariesOfKilledWritersAreSwept) {
  std::filesystem::create_directories(cacheFolder_);
  const std::string abandoned = cacheFolder_ + "/.wallpaper-20261217T100000Z.png.abcd1234";
  const std::string young = cacheFolder_ + "/.wallpaper-20261217T101000Z.png.efgh5678";
  std::ofstream(abandoned) << "half a picture";
  std::ofstream(young) << "half a picture";
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, abandoned.c_str(), hourAgo, 0), 0);
  const ProcessResult run = Wallpaper({"--once", "--size", "32x32"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(young));
}

// The loop ends at SIGTERM or SIGINT with status 0, while it waits for the
// next period or while it makes its first picture.
TEST_F(VelmoraWallpaperTest, TheLoopEndsAtSigtermAndSigint) {
  const std::string keyFile = configHome_ + "/glib-2.0/settings/keyfile";
  for (const int signal : {SIGTERM, SIGINT}) {
    for (const bool waiting : {true, false}) {
      std::filesystem::remove(keyFile);
      const pid_t pid = StartWallpaper({"--every", "1", "--size", "64x48"});
      // Its process making the first picture shows that the loop is running.
      const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
      const auto running = [&] { return waiting ? !GnomeKey("picture-uri").empty()
                                                : !ReadWholeFile(children).value_or("").empty(); };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waiting ? 20 : 1));
      }
      if (waiting) {
        EXPECT_NE(GnomeKey("picture-uri"), "") << "no picture before the deadline";
      }
      ASSERT_TRUE(SignalChild(pid, signal));
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << strsignal(signal) << (waiting ? " while waiting" : " at the first picture") << ": status " << status;
    }
  }
}

// A desktop at 200 % (GDK_SCALE, there being no X display to ask) gets its
// picture's text twice as tall, the picture being as large as asked.
TEST_F(VelmoraWallpaperTest, TheTextFollowsTheDesktopsScale) {
  // No star to be taken for a piece of the clock.
  const unsigned char off = 0;
  ASSERT_TRUE(EnsureSettingsKey());
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &off, 1));
  int clocks[2] = {};
  for (const int scale : {1, 2}) {
    const std::string path = configHome_ + "/scaled.png";
    std::vector<std::string> environment = environment_;
    environment.push_back("GDK_SCALE=" + std::to_string(scale));
    const ProcessResult run = RunProgram(PROGRAM, {"--once", "--size", "2560x1440", "--out", path}, environment);
    ASSERT_EQ(run.status, 0) << run.err;
    RgbPicture read;
    ASSERT_TRUE(ReadPngPicture(path, &read));
    ASSERT_EQ(read.width, 2560);
    Picture picture{read.width, read.height, {}};
    for (size_t i = 0; i < read.rgb.size(); i += 3) {
      picture.rgba.insert(picture.rgba.end(), {read.rgb[i], read.rgb[i + 1], read.rgb[i + 2], 0xFF});
    }
    clocks[scale - 1] = ClockHeight(picture, {0, 0, picture.width, picture.height});
  }
  ASSERT_GT(clocks[0], 20);
  EXPECT_NEAR(clocks[1], 2.0 * clocks[0], 0.08 * clocks[0]);
}

// The pictures a user gets, with the shipped textures, kept to be looked at.
TEST_F(VelmoraWallpaperTest, PicturesOfCommonScreenSizesAreKept) {
  const std::string textures = configHome_ + "/data/Velmora 3D";
  ASSERT_EQ(RunProgram("velmora-convert-textures", {std::string(VELMORA_SOURCE_DIR) + "/data", textures}).status, 0);
  std::filesystem::create_directories(VELMORA_ARTIFACT_DIR);
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1280, 1024}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string path = std::string(VELMORA_ARTIFACT_DIR) + "/wallpaper_" + size + ".png";
    const ProcessResult run = Wallpaper({"--once", "--size", size, "--out", path});
    ASSERT_EQ(run.status, 0) << run.err;
    RgbPicture picture;
    ASSERT_TRUE(ReadPngPicture(path, &picture)) << path;
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    // The globe in the middle, lit or dark, is not the sky of the corner.
    const auto pixel = [&](int x, int y) {
      const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
      return std::vector<unsigned char>(p, p + 3);
    };
    EXPECT_NE(pixel(width / 2, height / 2), pixel(1, height / 2)) << size;
  }
  EXPECT_TRUE(CacheNames().empty());
}

}  // namespace
