// setup_velmora --unattended as a packager or a script runs it: into a fresh
// home, again into another folder in the other language, and where it cannot
// write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer/texture_convert.h"
#include "tests/config_home_fixture.h"
#include "tests/run_program.h"
#include "tests/temporary_home_fixture.h"

namespace {

struct BmpPixels {
  int width = 0;
  int height = 0;
  std::string bytes;  // the whole file

  // Blue, green, red of pixel x of stored row r (row 0 is the image's bottom).
  uint32_t Pixel(int row, int x) const {
    const size_t at = 54 + static_cast<size_t>(row) * BmpRowStride(width) + 3 * static_cast<size_t>(x);
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16;
  }
};

uint32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

BmpPixels ReadBmp(const std::string& path) {
  BmpPixels bmp;
  bmp.bytes = ReadWholeFile(path).value_or("");
  if (bmp.bytes.size() < 54) return bmp;
  bmp.width = static_cast<int>(Int32At(bmp.bytes, 18));
  bmp.height = static_cast<int>(Int32At(bmp.bytes, 22));
  return bmp;
}

// The colour of the JPEG's pixel (x, y from the top) as the installer's
// quantiser gives it, in the BMP's byte order.
uint32_t QuantizedJpegPixel(const std::string& path, int x, int y) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0xFFFFFFFF;
  QuantizedImage image;
  std::string error;
  const bool decoded = DecodeJpegQuantized(file, &image, &error);
  std::fclose(file);
  if (!decoded) return 0xFFFFFFFF;
  const uint8_t index = image.indices[static_cast<size_t>(y) * image.width + x];
  return image.blue[index] | image.green[index] << 8 | static_cast<uint32_t>(image.red[index]) << 16;
}

// The settings file's value lines, in the order they stand.
std::vector<std::string> ValueLines(const std::string& settings) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < settings.size()) {
    size_t end = settings.find('\n', start);
    if (end == std::string::npos) end = settings.size();
    const std::string line = settings.substr(start, end - start);
    if (!line.empty() && line[0] == '"') lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class UnattendedInstallTest : public TemporaryHomeTest {
 protected:
  ProcessResult Install(const std::string& folder, const char* language, const std::vector<std::string>& more = {},
                        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args = {"--unattended", "--folder", folder, "--language", language};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram("setup_velmora", args, environment);
  }
  std::string SettingsText() const { return ReadWholeFile(home_ + "/.config/velmora/registry.reg").value_or(""); }

  // Where the user's configuration lives: by default, and where
  // XDG_CONFIG_HOME says.
  struct ConfigHome {
    const char* label;
    std::vector<std::string> environment;
    std::string folder;
  };
  std::vector<ConfigHome> ConfigHomes() const {
    return {{"XDG_CONFIG_HOME unset", {}, home_ + "/.config"},
            {"XDG_CONFIG_HOME set", {"XDG_CONFIG_HOME=" + home_ + "/my config"}, home_ + "/my config"}};
  }
};

TEST_F(UnattendedInstallTest, FreshHomeGetsEveryFileTheSettingsAndTheScreenSaverEntry) {
  const std::string folder = home_ + "/Velmora 3D/";
  const ProcessResult result = Install(home_ + "/Velmora 3D", "en");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Copying of files\n  6%\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("100%\nUnpacking of pictures...\nSetup is complete\n"), std::string::npos) << result.out;

  struct stat program {};
  ASSERT_EQ(stat((home_ + "/.local/bin/Velmora.scr").c_str(), &program), 0);
  EXPECT_EQ(program.st_mode & 0777, 0755u);
  // The installed screen saver finds its configuration dialog's program
  // beside it: the dialog's own words, for want of a display.
  const ProcessResult configuration =
      RunProgram(home_ + "/.local/bin/Velmora.scr", {"--config"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(configuration.status, 1);
  EXPECT_EQ(configuration.err, "velmora-config: no display to show the configuration dialog on\n");
  for (const char* name : {"town_en", "town_ru", "readme.txt", "readme_ru.txt", "license.txt"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + name)) << name;
  }
  for (const TextureFileNames& texture : TEXTURE_FILES) {
    SCOPED_TRACE(texture.bmp);
    EXPECT_FALSE(std::filesystem::exists(folder + texture.jpeg));
    const BmpPixels bmp = ReadBmp(folder + texture.bmp);
    const bool large = bmp.width == 2048;
    ASSERT_TRUE(large || bmp.width == 256);
    EXPECT_EQ(bmp.height, large ? 1024 : 128);
    EXPECT_EQ(bmp.bytes.size(), large ? 6291510u : 98358u);
    std::set<uint32_t> colours;
    for (int row = 0; row < bmp.height; row += large ? 3 : 1) {
      for (int x = 0; x < bmp.width; ++x) colours.insert(bmp.Pixel(row, x));
    }
    EXPECT_LE(colours.size(), 256u);
  }
  // Rows are stored bottom-up: the image's top-left pixel opens the last row.
  const BmpPixels earth = ReadBmp(folder + "earth_small.bmp");
  const std::string jpeg = std::string(VELMORA_SOURCE_DIR) + "/data/earth_small.jpg";
  EXPECT_EQ(earth.Pixel(earth.height - 1, 0), QuantizedJpegPixel(jpeg, 0, 0));
  EXPECT_EQ(earth.Pixel(0, 0), QuantizedJpegPixel(jpeg, 0, earth.height - 1));

  EXPECT_EQ(ValueLines(SettingsText()),
            (std::vector<std::string>{
                "\"textures00\"=\"" + folder + "earth.bmp\"",
                "\"textures01\"=\"" + folder + "earth_small.bmp\"",
                "\"textures02\"=\"" + folder + "clouds.bmp\"",
                "\"textures03\"=\"" + folder + "clouds_small.bmp\"",
                "\"textures04\"=\"" + folder + "night.bmp\"",
                "\"textures05\"=\"" + folder + "night_small.bmp\"",
                "\"places00\"=\"" + folder + "town_en\"",
                "\"places01\"=\"" + folder + "town_ru\"",
                "\"Language\"=hex:00,00,00,00",
                "\"ShowStar\"=hex:01",
                "\"ShowText\"=hex:01",
                // No ~/.xscreensaver before: uninstalling leaves no mode or selection.
                "\"XScreenSaverModeBefore\"=\"\"",
                "\"XScreenSaverSelectedBefore\"=\"\"",
            }));
  const std::string entries = ReadWholeFile(home_ + "/.xscreensaver").value_or("");
  EXPECT_NE(entries.find("GL: \"Velmora\"  " + home_ + "/.local/bin/Velmora.scr --root"), std::string::npos)
      << entries;
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config/systemd")) << "no background unless asked for";
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config/autostart")) << "no start when idle unless asked for";

  // "Velmora settings" in the desktop's menu, for the installed program.
  const std::string entryPath = home_ + "/.local/share/applications/org.quorvane.velmora.desktop";
  const std::string entry = ReadWholeFile(entryPath).value_or("");
  EXPECT_NE(entry.find("\nExec=" + home_ + "/.local/bin/Velmora.scr --config\n"), std::string::npos) << entry;
  const ProcessResult validated = RunProgram("/usr/bin/desktop-file-validate", {entryPath});
  EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  EXPECT_TRUE(ReadWholeFile(home_ + "/.local/share/icons/hicolor/32x32/apps/org.quorvane.velmora.png") ==
              ReadWholeFile(std::string(VELMORA_SOURCE_DIR) + "/screensaver/resources/program_icon.png"));
}

// --wallpaper: velmora-wallpaper beside the data it draws, and its timer
// enabled where the user's configuration lives, as the settings are. A later
// installation without it leaves the units as the user keeps them.
TEST_F(UnattendedInstallTest, WallpaperEnablesTheTimerForTheInstalledProgram) {
  const std::string folder = home_ + "/.local/share/Velmora 3D/";
  for (const ConfigHome& c : ConfigHomes()) {
    SCOPED_TRACE(c.label);
    const ProcessResult result = Install("~/.local/share/Velmora 3D", "en", {"--wallpaper"}, c.environment);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Setup is complete\n"), std::string::npos) << result.out;

    struct stat program {};
    ASSERT_EQ(stat((folder + "velmora-wallpaper").c_str(), &program), 0);
    EXPECT_EQ(program.st_mode & 0777, 0755u);
    const std::string units = c.folder + "/systemd/user/";
    const std::string service = ReadWholeFile(units + "velmora-wallpaper.service").value_or("");
    EXPECT_NE(service.find("\nExecStart=\"" + folder + "velmora-wallpaper\" --once\n"), std::string::npos) << service;
    EXPECT_NE(ReadWholeFile(units + "velmora-wallpaper.timer").value_or("").find("\nWantedBy=timers.target\n"),
              std::string::npos);
    EXPECT_EQ(std::filesystem::read_symlink(units + "timers.target.wants/velmora-wallpaper.timer"),
              "../velmora-wallpaper.timer");
    EXPECT_TRUE(std::filesystem::is_regular_file(c.folder + "/velmora/registry.reg"));

    const std::string edited = "[Service]\nExecStart=/usr/local/bin/my-own --once\n";
    { std::ofstream(units + "velmora-wallpaper.service") << edited; }
    ASSERT_EQ(Install(folder, "en", {}, c.environment).status, 0);
    EXPECT_EQ(ReadWholeFile(units + "velmora-wallpaper.service"), edited);
    EXPECT_TRUE(std::filesystem::is_symlink(units + "timers.target.wants/velmora-wallpaper.timer"));
  }
}

// --idle: velmora-idle beside the screen saver it starts, and the entry that
// starts it at login where the user's configuration lives, with the minutes
// asked for and an Exec line the desktop reads back as the program's path.
// A later installation without it leaves the entry as it is.
TEST_F(UnattendedInstallTest, IdleStartsVelmoraIdleAtLoginBesideTheScreenSaver) {
  for (const ConfigHome& c : ConfigHomes()) {
    SCOPED_TRACE(c.label);
    const ProcessResult result = Install("~/.local/share/Velmora 3D", "en", {"--idle", "25"}, c.environment);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    struct stat program {};
    ASSERT_EQ(stat((home_ + "/.local/bin/velmora-idle").c_str(), &program), 0);
    EXPECT_EQ(program.st_mode & 0777, 0755u);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/share/Velmora 3D/velmora-idle"));
    const std::string entryPath = c.folder + "/autostart/velmora-idle.desktop";
    const std::string entry = ReadWholeFile(entryPath).value_or("");
    EXPECT_NE(entry.find("\nExec=" + home_ + "/.local/bin/velmora-idle --after 25\n"), std::string::npos) << entry;
    const ProcessResult validated = RunProgram("/usr/bin/desktop-file-validate", {entryPath});
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;

    ASSERT_EQ(Install(home_ + "/.local/share/Velmora 3D", "en", {}, c.environment).status, 0);
    EXPECT_EQ(ReadWholeFile(entryPath).value_or(""), entry);
  }
  // velmora-idle finds the installed screen saver beside it: it goes on to
  // the session, which this test has none of.
  const ProcessResult idle = RunProgram(home_ + "/.local/bin/velmora-idle",
                                        {}, {"WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  EXPECT_EQ(idle.status, 1);
  EXPECT_NE(idle.err.find("no way to tell when the user is idle"), std::string::npos) << idle.err;
}

// A folder systemd cannot start the program from is refused before anything
// is installed; units that cannot be written leave the installation
// incomplete, after the screen saver was handed over.
TEST_F(UnattendedInstallTest, WallpaperFailuresAreSaid) {
  const ProcessResult quoted = Install(home_ + "/\"Velmora\"", "en", {"--wallpaper"});
  EXPECT_EQ(quoted.status, 1);
  EXPECT_EQ(quoted.err,
            "The desktop background cannot be renewed from a folder\nwhose path holds quotes or backslashes.\n");
  EXPECT_EQ(quoted.out, "");
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/\"Velmora\""));

  std::filesystem::create_directories(home_ + "/.config");
  { std::ofstream(home_ + "/.config/systemd") << "in the way"; }
  const ProcessResult blocked = Install(home_ + "/Velmora", "ru", {"--wallpaper"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.out.find("Невозможно записать файл velmora-wallpaper.service\n"
                             "Установка программы не была завершена\n"),
            std::string::npos)
      << blocked.out;
  EXPECT_NE(blocked.err.find(home_ + "/.config/systemd/user"), std::string::npos) << blocked.err;
  EXPECT_TRUE(std::filesystem::exists(home_ + "/.xscreensaver"));

  // `systemctl --user mask velmora-wallpaper.timer`: the user's word stands.
  std::filesystem::remove(home_ + "/.config/systemd");
  const std::string timer = home_ + "/.config/systemd/user/velmora-wallpaper.timer";
  std::filesystem::create_directories(home_ + "/.config/systemd/user");
  std::filesystem::create_symlink("/dev/null", timer);
  const ProcessResult masked = Install(home_ + "/Velmora", "en", {"--wallpaper"});
  EXPECT_EQ(masked.status, 1);
  EXPECT_TRUE(masked.out.ends_with("The desktop background is left off, as you masked velmora-wallpaper.timer\n"
                                   "Setup is not complete\n"))
      << masked.out;
  EXPECT_NE(masked.err.find("systemctl --user unmask velmora-wallpaper.timer"), std::string::npos) << masked.err;
  EXPECT_EQ(std::filesystem::read_symlink(timer), "/dev/null");
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config/systemd/user/velmora-wallpaper.service"));
}

// An unattended installation opens no window, not even the screen-saver
// settings, though a display is there to show them.
TEST_F(UnattendedInstallTest, OpensNoWindowWithADisplaySet) {
  const std::string stubs = home_ + "/stubs";
  const std::string mark = home_ + "/settings-program-started";
  std::filesystem::create_directories(stubs);
  for (const char* name : {"xscreensaver-settings", "xscreensaver-demo"}) {
    const std::string stub = stubs + "/" + name;
    std::FILE* f = std::fopen(stub.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", mark.c_str());
    std::fclose(f);
    chmod(stub.c_str(), 0755);
  }
  const char* path = std::getenv("PATH");
  const ProcessResult result =
      RunProgram("setup_velmora", {"--unattended", "--folder", home_ + "/Velmora 3D", "--language", "en"},
                 {"DISPLAY=:0", "PATH=" + stubs + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// The folder goes into the settings absolute, as the daemon's saver, started
// elsewhere, needs it: "~/" is the home folder. An empty one is refused.
TEST_F(UnattendedInstallTest, FolderIsMadeAbsoluteAndAnEmptyOneRefused) {
  const ProcessResult home = Install("~/saver files", "en");
  ASSERT_EQ(home.status, 0) << home.out << home.err;
  EXPECT_NE(SettingsText().find("\"textures00\"=\"" + home_ + "/saver files/earth.bmp\""), std::string::npos)
      << SettingsText();
  EXPECT_TRUE(std::filesystem::is_regular_file(home_ + "/saver files/earth.bmp"));

  const ProcessResult empty = Install("", "en");
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("usage: setup_velmora"), std::string::npos) << empty.err;
}

// A second installation rewrites what the installer owns and keeps what the
// user chose since, in the settings and in the screen-saver daemon's file.
TEST_F(UnattendedInstallTest, ReinstallElsewhereInRussianKeepsTheUsersChoices) {
  ASSERT_EQ(Install(home_ + "/first", "en").status, 0);
  std::string settings = SettingsText();
  settings += "\"Latitude\"=hex:00,00,00,00,00,c0,4b,40\n\"PlaceOther\"=hex:01,00,00,00\n\"ShowClouds\"=hex:00\n";
  { std::ofstream(home_ + "/.config/velmora/registry.reg", std::ios::binary) << settings; }
  const std::string daemonFile = home_ + "/.xscreensaver";
  const std::string before = ReadWholeFile(daemonFile).value_or("");
  const std::string userLines = "# my own comment\ntimeout:\t0:10:00\n";
  { std::ofstream(daemonFile, std::ios::binary) << userLines << before; }

  const ProcessResult result = Install(home_ + "/second/", "ru");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Установка программы завершена"), std::string::npos) << result.out;
  const std::vector<std::string> lines = ValueLines(SettingsText());
  const std::string second = home_ + "/second/";
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "\"textures00\"=\"" + second + "earth.bmp\"",
                "\"textures01\"=\"" + second + "earth_small.bmp\"",
                "\"textures02\"=\"" + second + "clouds.bmp\"",
                "\"textures03\"=\"" + second + "clouds_small.bmp\"",
                "\"textures04\"=\"" + second + "night.bmp\"",
                "\"textures05\"=\"" + second + "night_small.bmp\"",
                "\"places00\"=\"" + second + "town_en\"",
                "\"places01\"=\"" + second + "town_ru\"",
                "\"Language\"=hex:01,00,00,00",
                "\"ShowStar\"=hex:01",
                "\"ShowText\"=hex:01",
                "\"XScreenSaverModeBefore\"=\"\"",
                "\"XScreenSaverSelectedBefore\"=\"\"",
                "\"Latitude\"=hex:00,00,00,00,00,c0,4b,40",
                "\"PlaceOther\"=hex:01,00,00,00",
                "\"ShowClouds\"=hex:00",
            }));
  const std::string after = ReadWholeFile(daemonFile).value_or("");
  EXPECT_EQ(after, userLines + before) << "one entry of ours, the user's lines kept";
}

// Settings that are damaged, oversized, emptied or point at a folder that is
// gone must not cost the installation: the saver finds the files where setup
// puts them by default, draws the same picture as with intact settings, and
// says once what it used.
TEST_F(UnattendedInstallTest, DamagedSettingsStillFindTheFilesInTheDefaultFolder) {
  const std::string folder = home_ + "/.local/share/Velmora 3D";
  ASSERT_EQ(Install(folder, "en").status, 0);
  const std::string settingsPath = home_ + "/.config/velmora/registry.reg";
  const std::string intact = SettingsText();
  auto snapshot = [&](const std::string& name) {
    const std::string out = home_ + "/" + name + ".png";
    const ProcessResult run = RunProgram(
        "velmora-snapshot", {"--out", out, "--size", "320x240", "--at", "2026-12-15T10:00:00Z"}, {"TZ=UTC"});
    EXPECT_EQ(run.status, 0) << name << run.err;
    return std::make_pair(ReadWholeFile(out).value_or(""), run.err);
  };
  const auto [expected, quiet] = snapshot("intact");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(quiet, "");

  std::string moved = intact;
  for (size_t at; (at = moved.find("Velmora 3D/")) != std::string::npos;) moved.replace(at, 11, "Removed/");
  struct Case {
    const char* label;
    std::string settings;
    const char* told;  // what the settings reader says of the file, if anything
  };
  const Case cases[] = {
      {"random bytes", "\x8f\x03\xe2 not settings at all \x01\n", "cannot be read as settings"},
      {"oversized", intact + ";" + std::string(1 << 20, 'x') + "\n", "far more than settings take"},
      {"no paths", SETTINGS_FILE_WITH_KEYS_ONLY, nullptr},
      {"paths into a folder that is gone", moved, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    { std::ofstream(settingsPath, std::ios::binary) << c.settings; }
    const auto [picture, told] = snapshot(c.label);
    EXPECT_TRUE(picture == expected) << "the picture differs from the one with intact settings";
    const std::string used = "using those in " + folder + "/\n";
    EXPECT_NE(told.find(used), std::string::npos) << told;
    EXPECT_EQ(told.find(used), told.rfind(used)) << "told more than once: " << told;
    if (c.told != nullptr) {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
  }

  // With nothing installed either, the user hears why the globe is white.
  std::filesystem::remove_all(folder);
  const auto [white, missing] = snapshot("nothing installed");
  EXPECT_FALSE(white == expected);
  EXPECT_NE(missing.find("no texture earth.bmp to read"), std::string::npos) << missing;
}

TEST_F(UnattendedInstallTest, FailuresEndWithTheirMessageAndAFailingStatus) {
  struct Case {
    const char* what;
    std::string blocker;    // put where a file or folder of the installation must go
    bool blockerIsAFolder;  // else a file
    std::string expected;
  };
  const Case cases[] = {
      {"program folder", ".local/bin", false, "Can't write file Velmora.scr\n"},
      // Everything is in place, but the daemon's file cannot be read: the
      // screen saver would never run.
      {"screen-saver setting", ".xscreensaver", true, "Can't make Velmora 3D the screen saver in ~/.xscreensaver\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string blocker = home_ + "/" + c.blocker;
    std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
    if (c.blockerIsAFolder) {
      std::filesystem::create_directory(blocker);
    } else {
      std::ofstream(blocker) << "in the way";
    }
    const ProcessResult result = Install(home_ + "/blocked/Velmora", "en");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("Setup is not complete\n")) << result.out;
    EXPECT_FALSE(std::filesystem::is_regular_file(home_ + "/.xscreensaver")) << "no hand-over after a failure";
    std::filesystem::remove_all(blocker);
  }
}

// After a good installation, setup into a folder that cannot be made says so
// with the reason in the language asked for, ends with status 1 and leaves
// the working installation as it was: settings, program and files.
TEST_F(UnattendedInstallTest, AFolderThatCannotBeMadeLeavesTheWorkingInstallation) {
  const std::string working = home_ + "/Velmora 3D/";
  ASSERT_EQ(Install(working, "en").status, 0);
  const std::string settings = SettingsText();
  const std::string program = ReadWholeFile(home_ + "/.local/bin/Velmora.scr").value_or("");
  const std::string daemonFile = ReadWholeFile(home_ + "/.xscreensaver").value_or("");
  { std::ofstream(home_ + "/blocked") << "a file where a folder must be"; }
  struct Case {
    std::string folder;
    const char* language;
    std::string said;
  };
  const Case cases[] = {
      {home_ + "/blocked/Velmora", "en",
       "Can't make the folder " + home_ + "/blocked/Velmora/\nA file stands where a folder of that path must be.\n"},
      {home_ + "/blocked", "ru",
       "Невозможно создать каталог " + home_ + "/blocked/\nНа месте каталога из этого пути находится файл.\n"},
      {"/" + std::string(256, 'n'), "en",
       "Can't make the folder /" + std::string(256, 'n') + "/\nA name in the path is too long.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const ProcessResult result = Install(c.folder, c.language);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.said);
    EXPECT_EQ(result.out, "") << "nothing is copied";
    EXPECT_EQ(SettingsText(), settings);
    EXPECT_TRUE(ReadWholeFile(home_ + "/.local/bin/Velmora.scr") == program);
    EXPECT_EQ(ReadWholeFile(home_ + "/.xscreensaver"), daemonFile);
    EXPECT_TRUE(std::filesystem::is_regular_file(working + "earth.bmp"));
  }
}

// Each refusal says first what was wrong, then the usage.
TEST(UnattendedOptionsTest, MalformedOptionsAreRefusedWithTheFaultAndUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {{"--unattended"}, "--unattended and --folder go together"},
      {{"--folder", "/tmp/x"}, "--unattended and --folder go together"},
      {{"--unattended", "--folder", "/tmp/x", "--language", "de"}, "--language wants en (English) or ru (Russian), not: de"},
      {{"--unattended", "--folder", "/tmp/x", "--language"}, "--language wants en (English) or ru (Russian)\n"},
      {{"--unattended", "--folder"}, "--folder wants the folder to install into"},
      {{"--bogus"}, "unknown option: --bogus"},
      {{"--wallpaper"}, "--wallpaper goes with --unattended"},  // the dialogs have a check box for it
      {{"--idle", "10"}, "--idle goes with --unattended"},
      {{"--unattended", "--folder", "/tmp/x", "--idle", "0"}, "--idle wants the minutes without input, 1 to 1440, not: 0"},
      {{"--unattended", "--folder", "/tmp/x", "--idle", "1441"}, "--idle wants the minutes without input, 1 to 1440"},
      {{"--unattended", "--folder", "/tmp/x", "--idle", "5s"}, "--idle wants the minutes without input, 1 to 1440"},
      {{"--unattended", "--folder", "/tmp/x", "--idle"}, "--idle wants the minutes without input, 1 to 1440\n"},
      {{"--uninstall", "--idle", "10"}, "--uninstall takes no --unattended, --folder, --wallpaper or --idle"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProgram("setup_velmora", c.args);
    EXPECT_EQ(result.status, 2) << c.fault;
    EXPECT_EQ(result.err.find("setup_velmora: " + c.fault), 0u) << result.err;
    EXPECT_NE(result.err.find("usage: setup_velmora"), std::string::npos) << result.err;
  }
}

}  // namespace
