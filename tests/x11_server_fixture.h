// The X11 tests' own X server, and the screen saver run on it as a child
// process. Each test program starts one Xvfb for all its tests (or an Xephyr
// with two heads inside one), on a display number the server picks itself
// (-displayfd), and stops it at the end;
// DISPLAY names it for the tests and every child. Each test also has a
// configuration folder of its own (ConfigHomeTest).
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config_home_fixture.h"
#include "run_program.h"

extern char** environ;

// How long the tests wait for a sign (a window, a pixel, an exit) before they
// call it missing. Generous, since the machine may be loaded: it only tells a
// hang from slowness, and says nothing about speed.
constexpr std::chrono::seconds kSignDeadline{30};

// Checks `condition` until it holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSignDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process started with posix_spawn; its output goes to files.
struct ChildProcess {
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
};

class XServerTest : public ConfigHomeTest {
 protected:
  static void SetUpTestSuite() {
    StartServer("Xvfb", {"-screen", "0", "1024x768x24"});
    unsetenv("XSCREENSAVER_WINDOW");
  }

  // A server that does not end within its grace time on SIGTERM (Xvfb has
  // been seen to hang there once its last GL client is gone) is killed, so
  // that the test program always ends.
  static void TearDownTestSuite() {
    for (auto server = serverPids_.rbegin(); server != serverPids_.rend(); ++server) {
      kill(*server, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(*server, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(*server, SIGKILL);
          waitpid(*server, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    serverPids_.clear();
  }

  // Starts an X server (`program` with `args`, on the display DISPLAY names
  // when it is nested) on a display number it picks itself, and points
  // DISPLAY at it. Servers started later run inside the earlier ones.
  static void StartServer(const char* program, const std::vector<std::string>& args) {
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    fcntl(displayPipe[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> argv = {program, "-displayfd", std::to_string(displayPipe[1]), "-nolisten", "tcp",
                                     "-noreset"};
    argv.insert(argv.end(), args.begin(), args.end());
    serverPids_.push_back(Spawn(program, argv, {}, "/dev/null", "/dev/null", true));
    close(displayPipe[1]);
    std::string number;
    pollfd readable{displayPipe[0], POLLIN, 0};
    char c;
    while (poll(&readable, 1, std::chrono::milliseconds(kSignDeadline).count()) > 0 &&
           read(displayPipe[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(displayPipe[0]);
    ASSERT_FALSE(number.empty()) << program << " did not say which display it took";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void SetUp() override {
    ConfigHomeTest::SetUp();
    // A desktop's Wayland session would take the saver's own full screen.
    unsetenv("WAYLAND_DISPLAY");
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X server";
    // A window that goes away while a test reads it is a failure of that
    // test's check, not a reason to end the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }

  void TearDown() override {
    for (const ChildProcess& child : children_) {
      if (SignalChild(child.pid, SIGKILL)) waitpid(child.pid, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    ConfigHomeTest::TearDown();
  }

  // Starts Velmora.scr with `args`, its environment this process's plus
  // `extraEnvironment` ("NAME=value").
  ChildProcess StartScreenSaver(const std::vector<std::string>& args,
                                const std::vector<std::string>& extraEnvironment = {}) {
    const std::string program = std::string(VELMORA_BIN_DIR) + "/Velmora.scr";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    const std::string stem = configHome_ + "/child" + std::to_string(children_.size());
    child.outPath = stem + ".out";
    child.errPath = stem + ".err";
    child.pid = Spawn(program.c_str(), argv, extraEnvironment, child.outPath, child.errPath, false);
    EXPECT_GT(child.pid, 0) << program;
    children_.push_back(child);
    return child;
  }

  // The child's exit status once it has ended (-1 for death by a signal);
  // nothing when it is still running at the deadline.
  static std::optional<int> WaitForExit(const ChildProcess& child) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
    if (pidfd < 0) return std::nullopt;
    pollfd ended{pidfd, POLLIN, 0};
    const bool exited = poll(&ended, 1, std::chrono::milliseconds(kSignDeadline).count()) > 0;
    close(pidfd);
    int status = 0;
    if (!exited || waitpid(child.pid, &status, 0) != child.pid) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static bool StillRunning(const ChildProcess& child) { return waitpid(child.pid, nullptr, WNOHANG) == 0; }

  std::vector<Window> ChildWindows(Window parent) {
    Window root, grandparent;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display_, parent, &root, &grandparent, &children, &count)) {
      windows.assign(children, children + count);
      XFree(children);
    }
    return windows;
  }

  std::vector<Window> TopLevelWindows() { return ChildWindows(DefaultRootWindow(display_)); }

  bool IsMapped(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state != IsUnmapped;
  }

  // The children of `parent` that are mapped now and are not in `before`.
  std::vector<Window> NewMappedChildren(Window parent, const std::vector<Window>& before) {
    std::vector<Window> fresh;
    for (Window window : ChildWindows(parent)) {
      if (std::find(before.begin(), before.end(), window) == before.end() && IsMapped(window)) {
        fresh.push_back(window);
      }
    }
    return fresh;
  }

  // The one new mapped top-level window, once there is one; None when none
  // came before the deadline.
  Window WaitForNewMappedTopLevel(const std::vector<Window>& before) {
    std::vector<Window> fresh;
    WaitUntil([&] {
      fresh = NewMappedChildren(DefaultRootWindow(display_), before);
      return !fresh.empty();
    });
    EXPECT_LE(fresh.size(), 1u);
    return fresh.empty() ? None : fresh.front();
  }

  Display* display_ = nullptr;

 private:
  static pid_t Spawn(const char* program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnvironment, const std::string& outPath,
                     const std::string& errPath, bool searchPath) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    for (const std::string& extra : extraEnvironment) {
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
      environment.push_back(extra);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = searchPath ? posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data())
                                  : posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  }

  inline static std::vector<pid_t> serverPids_;
  std::vector<ChildProcess> children_;
};
