// velmora-wallpaper on sway (headless, two outputs), as the session's user
// runs it: the picture, as large as the largest output, becomes every
// output's background through sway's IPC socket, from a cache folder whose
// name holds what sway's command parser and its shell-like expansion of file
// names would otherwise take apart; each picture under a name of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "wayland_session_fixture.h"

namespace {

class WaylandWallpaperTest : public SwaySessionTest {
 protected:
  void SetUp() override {
    SwaySessionTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
    // sway's own background program reads the pictures as the session's user.
    chmod(configHome_.c_str(), 0755);
    const ProcessResult textures = RunProgram("velmora-convert-textures", {std::string(VELMORA_SOURCE_DIR) + "/data",
                                                                           configHome_ + "/system/velmora"});
    ASSERT_EQ(textures.status, 0) << textures.err;
    RunProgram("/bin/chmod", {"-R", "a+rX", configHome_});
    cacheHome_ = configHome_ + "/cache, with; 'quotes' \"and\" $HOME `id` \\ ä";
    ASSERT_TRUE(std::filesystem::create_directories(cacheHome_));
    if (geteuid() == 0) {
      ASSERT_EQ(chown(cacheHome_.c_str(), NOBODY, NOBODY), 0);
    }
  }

  // velmora-wallpaper as the session's user, in sway's session.
  ProcessResult Wallpaper(const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {"XDG_CURRENT_DESKTOP=sway"}) {
    std::vector<std::string> command = {std::string(VELMORA_BIN_DIR) + "/velmora-wallpaper"};
    if (geteuid() == 0) {
      command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> full = {"XDG_CACHE_HOME=" + cacheHome_, "TZ=UTC"};
    full.insert(full.end(), environment.begin(), environment.end());
    return RunProgram(command.front(), {command.begin() + 1, command.end()}, full);
  }

  // The pictures kept, newest last by name (their names hold the moment).
  std::vector<std::string> Pictures() const {
    std::vector<std::string> found;
    if (!std::filesystem::exists(cacheHome_ + "/velmora")) return found;
    for (const auto& entry : std::filesystem::directory_iterator(cacheHome_ + "/velmora")) {
      if (entry.path().extension() == ".png") found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Whether the output shows the picture: the compositor scales nothing at
  // the same size, so every pixel but a few of its resampling agrees.
  bool OutputShows(const std::string& output, const RgbPicture& picture) {
    const Picture shot = Screenshot(output);
    if (shot.width != picture.width || shot.height != picture.height) return false;
    long differing = 0;
    for (int i = 0; i < picture.width * picture.height; ++i) {
      for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(shot.rgba[i * 4 + channel] - picture.rgb[i * 3 + channel]) > 8) {
          ++differing;
          break;
        }
      }
    }
    return differing < picture.width * picture.height / 100;
  }

  std::string cacheHome_;
};

TEST_F(WaylandWallpaperTest, EveryOutputShowsEachNewPicture) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("picture " + std::to_string(round));
    const ProcessResult run = Wallpaper({"--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pictures = Pictures();
    ASSERT_EQ(pictures.size(), static_cast<size_t>(round));
    RgbPicture picture;
    ASSERT_TRUE(ReadPngPicture(pictures.back(), &picture));
    EXPECT_EQ(picture.width, OUTPUT_WIDTH);
    EXPECT_EQ(picture.height, OUTPUT_HEIGHT);
    for (const std::string& output : OUTPUTS) {
      EXPECT_TRUE(WaitFor([&] { return OutputShows(output, picture); }, std::chrono::seconds(20))) << output;
    }
    // The moments of two pictures a second apart give them names of their own.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  KeepScreenshot(Screenshot(OUTPUTS[1]), "wayland_sway_background");
}

TEST_F(WaylandWallpaperTest, WithoutSwaysSocketItSaysSoAndKeepsNoPicture) {
  const ProcessResult run = Wallpaper({"--once", "--desktop", "sway"}, {"SWAYSOCK="});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("SWAYSOCK is not set"), std::string::npos) << run.err;
  EXPECT_TRUE(Pictures().empty());
}

}  // namespace
