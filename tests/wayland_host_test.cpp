// The real Velmora.scr --fullscreen on a Wayland compositor (headless sway,
// two outputs): a full-screen surface on every output, each with the whole
// scene at its size and at the output's scale, ended by a key or SIGTERM
// with every copy. The screenshots are kept in build/test-artifacts/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings_store.h"
#include "display_settings.h"
#include "wayland_session_fixture.h"

namespace {

class WaylandHostTest : public SwaySessionTest {
 protected:
  void SetUp() override {
    SwaySessionTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
    errPath_ = configHome_ + "/saver.err";
    // Each test starts from two unscaled outputs side by side.
    for (const std::string& output : OUTPUTS) {
      ASSERT_EQ(RunProgram("/usr/bin/swaymsg", {"output", output, "mode", "1280x720", "scale", "1"}).status, 0);
    }
  }


  // The shipped textures, where the programs look after the settings: the
  // system's data folders.
  void InstallTextures() {
    const ProcessResult run = RunProgram("velmora-convert-textures", {std::string(VELMORA_SOURCE_DIR) + "/data",
                                                                      configHome_ + "/system/velmora"});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  pid_t StartFullScreen() { return Start("Velmora.scr", {"--fullscreen"}, errPath_); }

  // Ends as asked: status 0, and no surface of it left on any output.
  void ExpectEndedWithEveryCopy(pid_t saver) {
    EXPECT_EQ(WaitForExit(saver), std::optional<int>(0)) << ReadWholeFile(errPath_).value_or("");
    EXPECT_TRUE(WaitFor([] { return SaverSurfaces() == 0; }, std::chrono::seconds(5)))
        << SaverSurfaces() << " of its surfaces are left";
  }

  std::string errPath_;
};

// The share of the globe's middle that is the ocean's blue: none on a globe
// drawn without its texture, which is white.
double OceanShare(const Picture& picture) {
  const int half = std::min(picture.width, picture.height) / 5;
  int ocean = 0, all = 0;
  for (int y = picture.height / 2 - half; y < picture.height / 2 + half; ++y) {
    for (int x = picture.width / 2 - half; x < picture.width / 2 + half; ++x) {
      const unsigned char* p = picture.At(x, y);
      ++all;
      if (p[2] > p[0] + 30 && p[2] > p[1]) ++ocean;
    }
  }
  return static_cast<double>(ocean) / all;
}

TEST_F(WaylandHostTest, FullScreenCoversEveryOutputWithAWholeSceneAndEndsOnSigterm) {
  ShowTheGlobeAlone();
  const pid_t saver = StartFullScreen();
  const std::vector<Picture> pictures = PicturesOnceDrawn(errPath_);
  EXPECT_EQ(SaverSurfaces(), 2) << ReadWholeFile(errPath_).value_or("");
  for (size_t i = 0; i < OUTPUTS.size(); ++i) {
    ASSERT_EQ(pictures[i].width, OUTPUT_WIDTH) << OUTPUTS[i];
    ExpectRoundAndCentred(pictures[i], {0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT}, OUTPUTS[i]);
  }
  kill(saver, SIGTERM);
  ExpectEndedWithEveryCopy(saver);
}

TEST_F(WaylandHostTest, TexturedGlobesWithTheirPanelsEndedByAKey) {
  InstallTextures();
  StoreSettingByte("ShowDayNight", 0);
  const pid_t saver = StartFullScreen();
  const std::vector<Picture> pictures = PicturesOnceDrawn(errPath_);
  for (size_t i = 0; i < OUTPUTS.size(); ++i) {
    KeepScreenshot(pictures[i], "wayland_fullscreen_" + OUTPUTS[i]);
    EXPECT_GT(OceanShare(pictures[i]), 0.1) << OUTPUTS[i] << ": the globe has no texture";
    EXPECT_GT(ClockHeight(pictures[i], {0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT}), 10) << OUTPUTS[i] << ": no panel";
  }
  TypeKey("space");
  ExpectEndedWithEveryCopy(saver);
}

// Out of sight (its output showing another workspace) the saver waits for
// the compositor's word that a frame was shown, which comes again once it is
// back in sight: then its clock goes on.
TEST_F(WaylandHostTest, DrawsOnOnceBackInSight) {
  ShowTheGlobeAlone();
  StoreSettingByte("ShowText", 1);
  const pid_t saver = StartFullScreen();
  PicturesOnceDrawn(errPath_);
  ASSERT_EQ(RunProgram("/usr/bin/swaymsg", {"focus", "output", OUTPUTS[0], ",", "workspace", "9"}).status, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_EQ(RunProgram("/usr/bin/swaymsg", {"workspace", "1"}).status, 0);
  const Picture before = Screenshot(OUTPUTS[0]);
  EXPECT_TRUE(WaitFor([&] { return Screenshot(OUTPUTS[0]).rgba != before.rgba; }, std::chrono::seconds(10)))
      << "the picture stood still once back in sight";
  kill(saver, SIGTERM);
  ExpectEndedWithEveryCopy(saver);
}

// The test window on Wayland: a window of its own that other keys leave
// alone and Escape closes, read through the keyboard's own keymap (wtype's
// maps its keys where no standard keyboard has them).
TEST_F(WaylandHostTest, TheTestWindowEndsOnEscapeAlone) {
  ShowTheGlobeAlone();
  const pid_t saver = Start("Velmora.scr", {"--wayland", "--window"}, errPath_);
  ASSERT_TRUE(WaitFor([] { return SaverSurfaces() == 1; })) << ReadWholeFile(errPath_).value_or("");
  TypeKey("a");
  EXPECT_FALSE(WaitForExit(saver, std::chrono::seconds(1))) << "ended on a key other than Escape";
  TypeKey("Escape");
  ExpectEndedWithEveryCopy(saver);
}

// An output at 200 % of the size of the other, in logical pixels the same:
// its picture has twice the pixels, and its text twice the height.
TEST_F(WaylandHostTest, AScaledOutputGetsTheTextAtItsScale) {
  ASSERT_EQ(RunProgram("/usr/bin/swaymsg", {"output", OUTPUTS[1], "mode", "2560x1440", "scale", "2"}).status, 0);
  ShowTheGlobeAlone();
  StoreSettingByte("ShowText", 1);
  const pid_t saver = StartFullScreen();
  const std::vector<Picture> pictures = PicturesOnceDrawn(errPath_);
  kill(saver, SIGTERM);
  ExpectEndedWithEveryCopy(saver);

  KeepScreenshot(pictures[1], "wayland_fullscreen_2560x1440_scale_2");
  ASSERT_EQ(pictures[1].width, 2 * OUTPUT_WIDTH);
  ExpectRoundAndCentred(pictures[1], {0, 0, 2 * OUTPUT_WIDTH, 2 * OUTPUT_HEIGHT}, "at 200 %");
  const int clock = ClockHeight(pictures[0], {0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT});
  const int scaledClock = ClockHeight(pictures[1], {0, 0, 2 * OUTPUT_WIDTH, 2 * OUTPUT_HEIGHT});
  ASSERT_GT(clock, 10);
  EXPECT_NEAR(scaledClock, 2.0 * clock, 0.08 * clock) << clock << " px unscaled";
}

}  // namespace
