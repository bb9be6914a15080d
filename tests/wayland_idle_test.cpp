// velmora-idle on a Wayland compositor (headless sway, which tells idleness
// through org_kde_kwin_idle): the screen saver beside it full screen on
// every output once the seat has been left alone for the time asked for,
// ended by a key, and again after the next such while; SIGTERM ends both.
// And what it says and does when it cannot do that.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "display_settings.h"
#include "wayland_session_fixture.h"

namespace {

using std::chrono::steady_clock;

class WaylandIdleTest : public SwaySessionTest {
 protected:
  void SetUp() override {
    SwaySessionTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
    ShowTheGlobeAlone();
  }

  // Waits for the screen saver on both outputs and returns when it came;
  // its pictures are checked as the host's test checks them, and kept.
  steady_clock::time_point SaverShown(const std::string& errPath, const char* when) {
    EXPECT_TRUE(WaitFor([] { return SaverSurfaces() == 2; })) << when << ": " << ReadWholeFile(errPath).value_or("");
    const steady_clock::time_point shown = steady_clock::now();
    const std::vector<Picture> pictures = PicturesOnceDrawn(errPath);
    for (size_t i = 0; i < OUTPUTS.size(); ++i) {
      ExpectRoundAndCentred(pictures[i], {0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT}, std::string(when) + " " + OUTPUTS[i]);
      KeepScreenshot(pictures[i], std::string("wayland_idle_") + when + "_" + OUTPUTS[i]);
    }
    return shown;
  }
};

// sway counts idleness from the last input or from the notification's
// making, whichever came later; neither comes before the time asked for.
TEST_F(WaylandIdleTest, StartsTheSaverAfterTheIdleTimeAndAgainAfterTheNextOne) {
  constexpr std::chrono::seconds IDLE{5};
  const std::string err = configHome_ + "/idle.err";
  const steady_clock::time_point started = steady_clock::now();
  const pid_t idle = Start("velmora-idle", {"--after", "5s"}, err);

  EXPECT_GE(SaverShown(err, "first") - started, IDLE);
  EXPECT_NE(ReadWholeFile(err).value_or("").find("after 5 seconds without input (heard through org_kde_kwin_idle)"),
            std::string::npos);
  TypeKey("space");
  const steady_clock::time_point pressed = steady_clock::now();
  EXPECT_TRUE(WaitFor([] { return SaverSurfaces() == 0; })) << "the key did not end it";
  EXPECT_FALSE(WaitForExit(idle, std::chrono::milliseconds(100))) << ReadWholeFile(err).value_or("");

  EXPECT_GE(SaverShown(err, "again") - pressed, IDLE - std::chrono::seconds(1));
  kill(idle, SIGTERM);
  EXPECT_EQ(WaitForExit(idle), std::optional<int>(0)) << ReadWholeFile(err).value_or("");
  EXPECT_TRUE(WaitFor([] { return SaverSurfaces() == 0; }, std::chrono::seconds(5))) << "the saver outlived it";
}


struct RefusalCase {
  std::vector<std::string> args;
  std::vector<std::string> environment;
  int status;
  std::vector<std::string> said;
};

TEST_F(WaylandIdleTest, SaysWhatItCannotDoAndEnds) {
  // Without a screen saver beside it (and none packaged on a build machine).
  const std::string alone = configHome_ + "/velmora-idle";
  ASSERT_EQ(RunProgram("/bin/cp", {std::string(VELMORA_BIN_DIR) + "/velmora-idle", alone}).status, 0);
  const std::vector<std::string> nothingToAsk = {"WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  const std::vector<RefusalCase> cases = {
      {{"--after", "0"}, {}, 2, {"--after wants minutes from 1 to 1440, or seconds as 30s, not: '0'"}},
      {{"--after", "1441"}, {}, 2, {"not: '1441'"}},
      {{"--after", "86401s"}, {}, 2, {"not: '86401s'"}},
      {{"--after", "5m"}, {}, 2, {"not: '5m'"}},
      {{"--command="}, {}, 2, {"--command wants a command"}},
      {{"--after", "5s", "now"}, {}, 2, {"unexpected argument: 'now'"}},
      {{"--after", "5s"},
       nothingToAsk,
       1,
       {"no way to tell when the user is idle", "ext-idle-notify-v1", "org_kde_kwin_idle",
        "org.gnome.Mutter.IdleMonitor"}},
      {{"--after", "5s"}, {"WAYLAND_DISPLAY=wayland-9", nothingToAsk[1]}, 1, {"\"wayland-9\""}},
      {{alone}, nothingToAsk, 1, {"there is no screen saver to start", "Velmora.scr"}},
  };
  for (const RefusalCase& refusal : cases) {
    const bool moved = refusal.args.front() == alone;
    // A machine with the package installed has a screen saver for it.
    if (moved && access(VELMORA_PACKAGED_SAVER_PATH, F_OK) == 0) continue;
    const std::string program = moved ? alone : "velmora-idle";
    const std::vector<std::string> args(refusal.args.begin() + (moved ? 1 : 0), refusal.args.end());
    SCOPED_TRACE(program + (args.empty() ? "" : " " + args.front()));
    const ProcessResult run = RunProgram(program, args, refusal.environment);
    EXPECT_EQ(run.status, refusal.status);
    for (const std::string& part : refusal.said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  }
}

}  // namespace
