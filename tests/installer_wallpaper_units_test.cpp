// velmora-wallpaper's systemd units as the installer writes them, read back by
// systemd's own checker: the program's path survives the unit's quoting, the
// timer is enabled by its link, a second installation replaces all of it, and
// what systemd would refuse or what cannot be written is said.
#include "installer/wallpaper_units.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/config_home_fixture.h"
#include "tests/run_program.h"
#include "tests/temporary_home_fixture.h"

namespace {

// Debian's package systemd; scripts/bootstrap installs it.
constexpr char SYSTEMD_ANALYZE[] = "/usr/bin/systemd-analyze";

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream text(ReadWholeFile(path).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "(no link)" : std::string(target, static_cast<size_t>(length));
}

class WallpaperUnitsTest : public TemporaryHomeTest {
 protected:
  std::string UnitFolder() const { return home_ + "/.config/systemd/user/"; }
  std::string ServicePath() const { return UnitFolder() + WALLPAPER_SERVICE_NAME; }
  std::string TimerPath() const { return UnitFolder() + WALLPAPER_TIMER_NAME; }
  std::string LinkPath() const { return UnitFolder() + "timers.target.wants/" + WALLPAPER_TIMER_NAME; }

  // An executable where the service starts the program, for systemd's
  // checker to find.
  std::string PlaceProgram(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "velmora-wallpaper";
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  // The units as the user's service manager loads them, without one running:
  // a program path that does not parse back names no executable.
  ProcessResult Verify() {
    const std::string runtime = home_ + "/run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    return RunProgram(SYSTEMD_ANALYZE, {"verify", "--user", ServicePath(), TimerPath()},
                      {"XDG_RUNTIME_DIR=" + runtime});
  }
};

// Each folder in turn, over the units of the one before: the service starts
// that folder's program once, quoted only where a space needs it, the timer
// is the same every time and its link stays relative.
TEST_F(WallpaperUnitsTest, ProgramPathParsesBackAndTheTimerIsEnabled) {
  ASSERT_TRUE(std::filesystem::exists(SYSTEMD_ANALYZE)) << "install Debian's systemd for systemd-analyze";
  struct Case {
    const char* label;
    std::string folder;
    std::string execStart;
    std::string documentation;  // the read-me beside the program as a file: URI, its '%' doubled for systemd
  };
  const Case cases[] = {
      {"plain", home_ + "/opt/velmora/", "ExecStart=" + home_ + "/opt/velmora/velmora-wallpaper --once",
       "Documentation=file://" + home_ + "/opt/velmora/readme.txt"},
      {"the default, with a space", home_ + "/.local/share/Velmora 3D/",
       "ExecStart=\"" + home_ + "/.local/share/Velmora 3D/velmora-wallpaper\" --once",
       "Documentation=file://" + home_ + "/.local/share/Velmora%%203D/readme.txt"},
      // systemd expands specifiers in the whole line, variables not in the
      // program's path.
      {"signs systemd expands", home_ + "/100% $HOME Земля/",
       "ExecStart=\"" + home_ + "/100%% $HOME Земля/velmora-wallpaper\" --once",
       "Documentation=file://" + home_ + "/100%%25%%20%%24HOME%%20%%D0%%97%%D0%%B5%%D0%%BC%%D0%%BB%%D1%%8F/readme.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string failedName = "untouched";
    ASSERT_EQ(WriteWallpaperUnits(PlaceProgram(c.folder), &failedName), WallpaperUnitsResult::Written);

    const std::vector<std::string> service = Lines(ServicePath());
    for (const std::string& line :
         {c.execStart, c.documentation, std::string("Type=oneshot"), std::string("Nice=10")}) {
      EXPECT_TRUE(HasLine(service, line)) << line << "\n" << *ReadWholeFile(ServicePath());
    }
    const std::vector<std::string> timer = Lines(TimerPath());
    for (const char* line : {"[Timer]", "OnStartupSec=30s", "OnUnitActiveSec=10min", "AccuracySec=1min",
                             "Persistent=false", "[Install]", "WantedBy=timers.target"}) {
      EXPECT_TRUE(HasLine(timer, line)) << line;
    }
    EXPECT_TRUE(HasLine(timer, c.documentation));
    EXPECT_EQ(LinkTarget(LinkPath()), "../velmora-wallpaper.timer");
    EXPECT_EQ(std::filesystem::canonical(LinkPath()), std::filesystem::canonical(TimerPath()));

    const ProcessResult verified = Verify();
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.err, "");
  }
}

// A second installation replaces units the user changed and a link made by
// hand, whatever it named.
TEST_F(WallpaperUnitsTest, ReinstallReplacesTheUnitsAndTheLink) {
  std::filesystem::create_directories(UnitFolder() + "timers.target.wants");
  { std::ofstream(ServicePath()) << "[Service]\nExecStart=/elsewhere/old --once\n"; }
  { std::ofstream(TimerPath()) << "[Timer]\nOnUnitActiveSec=1min\n"; }
  ASSERT_EQ(symlink((UnitFolder() + "old.timer").c_str(), LinkPath().c_str()), 0);

  std::string failedName;
  ASSERT_EQ(WriteWallpaperUnits(PlaceProgram(home_ + "/new/"), &failedName), WallpaperUnitsResult::Written);
  EXPECT_TRUE(HasLine(Lines(ServicePath()), "ExecStart=" + home_ + "/new/velmora-wallpaper --once"));
  EXPECT_FALSE(HasLine(Lines(ServicePath()), "ExecStart=/elsewhere/old --once"));
  EXPECT_TRUE(HasLine(Lines(TimerPath()), "OnUnitActiveSec=10min"));
  EXPECT_FALSE(HasLine(Lines(TimerPath()), "OnUnitActiveSec=1min"));
  EXPECT_EQ(LinkTarget(LinkPath()), "../velmora-wallpaper.timer");
}

TEST_F(WallpaperUnitsTest, UnitFolderFollowsAnAbsoluteXdgConfigHome) {
  struct Case {
    const char* configHome;  // null: unset
    std::string folder;
  };
  const Case cases[] = {
      {nullptr, home_ + "/.config/systemd/user"},
      {"relative/config", home_ + "/.config/systemd/user"},
      {"/srv/config", "/srv/config/systemd/user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configHome != nullptr ? c.configHome : "unset");
    if (c.configHome != nullptr) {
      setenv("XDG_CONFIG_HOME", c.configHome, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(UserUnitFolder(), c.folder);
  }
}

// systemd refuses such a program path, so no unit is written for it.
TEST_F(WallpaperUnitsTest, PathsSystemdCannotStartAreRefusedBeforeAnythingIsWritten) {
  for (const std::string folder : {"/a \"quoted\" folder/", "/it's/", "/back\\slash/", "/tab\there/",
                                    "/delete\x7f/", "/not utf-8 \xff/"}) {
    SCOPED_TRACE(folder);
    const std::string program = folder + "velmora-wallpaper";
    EXPECT_FALSE(SystemdTakesProgramPath(program));
    std::string failedName;
    EXPECT_EQ(WriteWallpaperUnits(program, &failedName), WallpaperUnitsResult::NotWritten);
    EXPECT_EQ(failedName, WALLPAPER_SERVICE_NAME);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.config"));
  }
  EXPECT_TRUE(SystemdTakesProgramPath("/home/анна/Velmora 3D/100% $x/velmora-wallpaper"));
}

// The name of the unit that was not written goes to the "Can't write file"
// box; the units written before it stay.
TEST_F(WallpaperUnitsTest, WhatCannotBeWrittenIsNamed) {
  struct Case {
    const char* blocked;  // a folder, or with a trailing '/' a file, put in the way
    const char* failedName;
    std::vector<const char*> written;
  };
  const Case cases[] = {
      {".config/systemd", "velmora-wallpaper.service", {}},
      {".config/systemd/user/velmora-wallpaper.timer/", "velmora-wallpaper.timer", {"velmora-wallpaper.service"}},
      {".config/systemd/user/timers.target.wants/velmora-wallpaper.timer/",
       "timers.target.wants/velmora-wallpaper.timer", {"velmora-wallpaper.service", "velmora-wallpaper.timer"}},
  };
  const std::string program = PlaceProgram(home_ + "/velmora/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    std::filesystem::remove_all(home_ + "/.config");
    const std::string blocked = home_ + "/" + c.blocked;
    if (blocked.ends_with('/')) {
      std::filesystem::create_directories(blocked + "inside");
    } else {
      std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
      std::ofstream(blocked) << "in the way";
    }
    std::string failedName;
    EXPECT_EQ(WriteWallpaperUnits(program, &failedName), WallpaperUnitsResult::NotWritten);
    EXPECT_EQ(failedName, c.failedName);
    for (const char* name : c.written) EXPECT_TRUE(std::filesystem::is_regular_file(UnitFolder() + name)) << name;
  }
}

// `systemctl --user mask` links a unit to /dev/null: the user's word, which
// setup keeps and names, writing nothing.
TEST_F(WallpaperUnitsTest, AMaskedUnitIsLeftAloneAndNamed) {
  const std::string program = PlaceProgram(home_ + "/velmora/");
  for (const char* masked : {WALLPAPER_TIMER_NAME, WALLPAPER_SERVICE_NAME}) {
    SCOPED_TRACE(masked);
    std::filesystem::remove_all(home_ + "/.config");
    std::filesystem::create_directories(UnitFolder());
    std::filesystem::create_symlink("/dev/null", UnitFolder() + masked);
    std::string failedName;
    EXPECT_EQ(WriteWallpaperUnits(program, &failedName), WallpaperUnitsResult::Masked);
    EXPECT_EQ(failedName, masked);
    EXPECT_EQ(LinkTarget(UnitFolder() + masked), "/dev/null");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UnitFolder()), {}), 1) << "nothing beside it";
  }
}

}  // namespace
