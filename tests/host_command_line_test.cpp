// Which host runs the screen saver: the X11 host for an X window named, the
// Wayland host for full screen on a Wayland session, the test window where
// an X server is there to decorate it, and what --x11 and --wayland choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/command_line.h"

namespace {

// Checks how the command line and the session's environment together decide the mode and the host.
// A session stands for three values, null where one is unset, and is handed straight to the
// parser, so the real environment plays no part. One table pairs arguments and session with the
// expected choice, the other pairs refused arguments with the complaint. Both go through one
// helper that builds the argument array as main would receive it.
struct Session {
  const char* saverWindow;
  const char* waylandDisplay;
  const char* x11Display;
};

constexpr Session X11_ONLY = {nullptr, nullptr, ":0"};
constexpr Session WAYLAND_WITH_X = {nullptr, "wayland-0", ":0"};
constexpr Session WAYLAND_ONLY = {nullptr, "wayland-0", nullptr};
// An empty display name must count as no Wayland session: with this one, --fullscreen goes to X11.
constexpr Session WAYLAND_EMPTY = {nullptr, "", ":0"};
// With a saver window given, no arguments means drawing into that window on X11, while
// --fullscreen or --wayland sets the window aside.
constexpr Session DAEMON_ON_WAYLAND = {"0x400007", "wayland-0", ":0"};

struct ChoiceCase {
  std::vector<std::string> args;
  Session session;
  HostMode mode;
  HostKind host;
};

// Takes args by value because it puts the program name in front, and the parser gets pointers into
// these strings, which live until it returns.
bool Parse(std::vector<std::string> args, const Session& session, HostCommandLine* commandLine,
           std::string* complaint) {
  // Must come before the pointers are collected, since inserting moves the strings and would leave
  // earlier pointers stale.
  args.insert(args.begin(), "Velmora.scr");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  // Ends the array with a null as main's argv does, without counting it: for --root the count is 2
  // and the array holds 3 pointers.
  argv.push_back(nullptr);
  return ParseHostCommandLine(static_cast<int>(args.size()), argv.data(),
                              {session.saverWindow, session.waylandDisplay, session.x11Display}, commandLine,
                              complaint);
}

TEST(HostCommandLine, ChoosesTheHostForTheModeAndTheSession) {
  const std::vector<ChoiceCase> cases = {
      {{"--fullscreen"}, X11_ONLY, HostMode::OwnFullScreen, HostKind::X11},
      {{"--fullscreen"}, WAYLAND_WITH_X, HostMode::OwnFullScreen, HostKind::Wayland},
      {{"/s"}, WAYLAND_ONLY, HostMode::OwnFullScreen, HostKind::Wayland},
      {{"--fullscreen"}, WAYLAND_EMPTY, HostMode::OwnFullScreen, HostKind::X11},
      {{"--fullscreen", "--x11"}, WAYLAND_WITH_X, HostMode::OwnFullScreen, HostKind::X11},
      // The daemon's window is X11's; full screen asked for is the program's own.
      {{}, DAEMON_ON_WAYLAND, HostMode::GivenWindow, HostKind::X11},
      {{"--root"}, WAYLAND_WITH_X, HostMode::GivenWindow, HostKind::X11},
      {{"--window-id", "0x400007"}, WAYLAND_WITH_X, HostMode::Preview, HostKind::X11},
      {{"--fullscreen"}, DAEMON_ON_WAYLAND, HostMode::OwnFullScreen, HostKind::Wayland},
      // The test window where something will decorate it.
      {{}, WAYLAND_WITH_X, HostMode::TestWindow, HostKind::X11},
      {{"--window"}, WAYLAND_ONLY, HostMode::TestWindow, HostKind::Wayland},
      {{"--window", "--wayland"}, WAYLAND_WITH_X, HostMode::TestWindow, HostKind::Wayland},
      {{"--wayland"}, DAEMON_ON_WAYLAND, HostMode::TestWindow, HostKind::Wayland},
      {{"--wayland", "--fullscreen"}, X11_ONLY, HostMode::OwnFullScreen, HostKind::Wayland},
      {{"--config"}, WAYLAND_WITH_X, HostMode::ConfigurationDialog, HostKind::X11},
      {{"/c"}, WAYLAND_ONLY, HostMode::ConfigurationDialog, HostKind::Wayland},
  };
  for (const ChoiceCase& choice : cases) {
    std::string started;
    for (const std::string& arg : choice.args) started += arg + " ";
    SCOPED_TRACE(started + "with WAYLAND_DISPLAY=" +
                 (choice.session.waylandDisplay != nullptr ? choice.session.waylandDisplay : "(unset)"));
    HostCommandLine commandLine;
    std::string complaint;
    // A refusal stops the test here, because the mode and host of a command line that failed to
    // parse say nothing.
    ASSERT_TRUE(Parse(choice.args, choice.session, &commandLine, &complaint)) << complaint;
    EXPECT_EQ(commandLine.mode, choice.mode);
    EXPECT_EQ(commandLine.host, choice.host);
  }
}

TEST(HostCommandLine, RefusesAHostThatCannotRunTheMode) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--x11", "--wayland"}, "--x11 and --wayland exclude each other"},
      {{"--wayland", "--root"}, "--wayland cannot draw into an X window"},
      {{"--wayland", "--window-id", "0x400007"}, "--wayland cannot draw into an X window"},
      {{"--waylan"}, "unknown argument \"--waylan\""},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(args.back());
    HostCommandLine commandLine;
    std::string complaint;
    // This session offers both Wayland and X11, so a refusal comes from the arguments and not from
    // a host that is absent.
    EXPECT_FALSE(Parse(args, WAYLAND_WITH_X, &commandLine, &complaint));
    // Looks for the expected words anywhere in the complaint, so text around them may change
    // without breaking the test.
    EXPECT_NE(complaint.find(said), std::string::npos) << complaint;
  }
}

}  // namespace
