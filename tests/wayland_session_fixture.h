// The Wayland tests' own compositor: sway, headless, with two 1280x720
// outputs (HEADLESS-1 left of HEADLESS-2) on a black background, started
// once for a test program
// and stopped at its end. sway refuses to run as root: run as root, the test
// runs it as "nobody", in a runtime folder of its own that only that user
// and root may enter; the tests' own clients (the programs under test, grim,
// swaymsg, wtype) connect as root. WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
// SWAYSOCK name it for the tests and every child; DISPLAY is unset, so that
// nothing reaches an X server by mistake. The seat has no input devices
// until wtype adds a virtual keyboard for its keys.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config_home_fixture.h"
#include "picture_checks.h"
#include "png_read.h"
#include "run_program.h"
#include "temporary_folder.h"

// How long the tests wait for a sign (a surface, a picture, an exit) before
// they call it missing. Generous, since software GL on a loaded machine may
// take seconds for a first frame: it tells a hang from slowness only.
constexpr std::chrono::seconds kWaylandDeadline{60};

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::steady_clock::duration deadline = kWaylandDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The exit status of a child once it has ended (-1 for death by a signal);
// nothing when it still runs after `deadline`.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::steady_clock::duration deadline = kWaylandDeadline) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return std::nullopt;
  pollfd ended{pidfd, POLLIN, 0};
  const bool exited =
      poll(&ended, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count())) > 0;
  close(pidfd);
  int status = 0;
  if (!exited || waitpid(pid, &status, 0) != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SwaySessionTest : public ConfigHomeTest {
 protected:
  static constexpr uid_t NOBODY = 65534;
  static constexpr int OUTPUT_WIDTH = 1280, OUTPUT_HEIGHT = 720;
  // The outputs' colour where no surface covers them.
  static constexpr char BACKGROUND[] = "#000000";
  inline static const std::vector<std::string> OUTPUTS = {"HEADLESS-1", "HEADLESS-2"};

  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("XSCREENSAVER_WINDOW");
    ASSERT_TRUE(MakeTemporaryFolder("velmora-sway", &runtimeFolder_));
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(runtimeFolder_.c_str(), NOBODY, NOBODY), 0);
    }
    chmod(runtimeFolder_.c_str(), 0700);
    const std::string config = runtimeFolder_ + "/config";
    std::ofstream(config) << "xwayland disable\noutput * bg " << BACKGROUND << " solid_color\n";
    if (root) {
      ASSERT_EQ(chown(config.c_str(), NOBODY, NOBODY), 0);
    }

    std::vector<std::string> command = {"/usr/bin/sway", "-c", config};
    if (root) {
      command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const std::vector<std::string> environment = {
        "XDG_RUNTIME_DIR=" + runtimeFolder_, "HOME=" + runtimeFolder_,  "WLR_BACKENDS=headless",
        "WLR_RENDERER=pixman",               "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=2"};
    swayPid_ = StartProgram(command.front(), {command.begin() + 1, command.end()}, environment,
                            runtimeFolder_ + "/sway.log");
    ASSERT_GT(swayPid_, 0);
    setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    std::string swaySocket;
    const bool up = WaitFor([&] {
      swaySocket = FileStartingWith(runtimeFolder_, "sway-ipc.");
      return !swaySocket.empty() && access((runtimeFolder_ + "/wayland-1").c_str(), F_OK) == 0;
    });
    ASSERT_TRUE(up) << "sway did not start: " << ReadWholeFile(runtimeFolder_ + "/sway.log").value_or("");
    setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    setenv("SWAYSOCK", (runtimeFolder_ + "/" + swaySocket).c_str(), 1);
    ASSERT_TRUE(WaitFor([] { return Swaymsg({"-t", "get_outputs"}).find("HEADLESS-2") != std::string::npos; }));
  }

  static void TearDownTestSuite() {
    if (swayPid_ > 0) {
      kill(swayPid_, SIGTERM);
      if (!WaitForExit(swayPid_, std::chrono::seconds(10))) {
        kill(swayPid_, SIGKILL);
        waitpid(swayPid_, nullptr, 0);
      }
    }
    swayPid_ = -1;
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SWAYSOCK");
    RemoveTemporaryFolder(runtimeFolder_);
  }

  void TearDown() override {
    for (const pid_t child : children_) {
      if (SignalChild(child, SIGKILL)) waitpid(child, nullptr, 0);
    }
    ConfigHomeTest::TearDown();
  }

  // What swaymsg prints for `args`.
  static std::string Swaymsg(const std::vector<std::string>& args) { return RunProgram("/usr/bin/swaymsg", args).out; }

  // Starts a program of the build (or of the system, by its absolute path)
  // with its standard error kept in `errPath`; killed at the end of the test
  // if it is still running.
  pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& errPath,
              const std::vector<std::string>& environment = {}) {
    const pid_t pid = StartProgram(program, args, environment, errPath);
    EXPECT_GT(pid, 0) << program;
    children_.push_back(pid);
    return pid;
  }

  // The output's picture as grim takes it, in the output's pixels.
  Picture Screenshot(const std::string& output) {
    const std::string path = configHome_ + "/grim.png";
    const ProcessResult shot = RunProgram("/usr/bin/grim", {"-o", output, path});
    EXPECT_EQ(shot.status, 0) << shot.err;
    RgbPicture rgb;
    if (shot.status != 0 || !ReadPngPicture(path, &rgb)) return Picture{};
    Picture picture{rgb.width, rgb.height, {}};
    picture.rgba.reserve(static_cast<size_t>(rgb.width) * rgb.height * 4);
    for (size_t i = 0; i < rgb.rgb.size(); i += 3) {
      picture.rgba.insert(picture.rgba.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], 0xFF});
    }
    return picture;
  }

  // How many of the compositor's windows are the screen saver's.
  static int SaverSurfaces() {
    const std::string tree = Swaymsg({"-t", "get_tree"});
    int count = 0;
    for (size_t at = tree.find("\"app_id\": \"velmora\""); at != std::string::npos;
         at = tree.find("\"app_id\": \"velmora\"", at + 1)) {
      ++count;
    }
    return count;
  }

  // Each output's picture once the scene covers it (the middle, which the
  // globe takes, is no longer the compositor's black), grabbed again a
  // moment later so that no half-drawn frame is measured. `errPath` holds
  // the screen saver's standard error, shown when it never draws.
  std::vector<Picture> PicturesOnceDrawn(const std::string& errPath) {
    const bool drawn = WaitFor([&] {
      for (const std::string& output : OUTPUTS) {
        const Picture picture = Screenshot(output);
        if (picture.width == 0) return false;
        const unsigned char* middle = picture.At(picture.width / 2, picture.height / 2);
        if (middle[0] + middle[1] + middle[2] == 0) return false;
      }
      return true;
    });
    EXPECT_TRUE(drawn) << "no globe on every output; stderr: " << ReadWholeFile(errPath).value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<Picture> pictures;
    for (const std::string& output : OUTPUTS) pictures.push_back(Screenshot(output));
    return pictures;
  }

  // Presses and releases a key as a keyboard would. The virtual keyboard is
  // new to the seat, so clients are given a moment to take it up before the
  // key.
  static void TypeKey(const std::string& key) {
    const ProcessResult typed = RunProgram("/usr/bin/wtype", {"-s", "1500", "-k", key});
    EXPECT_EQ(typed.status, 0) << typed.err;
  }

 private:
  static std::string FileStartingWith(const std::string& folder, const std::string& prefix) {
    std::string found;
    if (DIR* directory = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(directory)) {
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) found = entry->d_name;
      }
      closedir(directory);
    }
    return found;
  }

  inline static std::string runtimeFolder_;
  inline static pid_t swayPid_ = -1;
  std::vector<pid_t> children_;
};
