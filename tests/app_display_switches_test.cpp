// The screen saver's display switches come off the command line before the
// host reads it, whatever their place and spelling; the host's own arguments
// stay in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screensaver/app/display_switches.h"

namespace {

struct Case {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> left;
  DisplaySwitchOverrides expected;
};

TEST(DisplaySwitches, AreTakenOutAndTheRestKeptInOrder) {
  const Case cases[] = {
      {{}, {}, {}},
      {{"--root"}, {"--root"}, {}},
      {{"--root", "--no-stars"}, {"--root"}, {true, false, false, false}},
      {{"-no-panel", "--window-id", "0x4a00007", "--no-clouds"}, {"--window-id", "0x4a00007"}, {false, true, true, false}},
      {{"--no-day-night", "--no-stars", "--no-panel", "--no-clouds"}, {}, {true, true, true, true}},
      {{"--city-lights", "--root"}, {"--root"}, {false, false, false, false, true, false}},
      {{"-no-city-lights"}, {}, {false, false, false, false, false, true}},
      // Not ours: left for the host, which refuses what it does not know.
      {{"--no-star", "---no-stars", "no-stars", "--no-stars=1"}, {"--no-star", "---no-stars", "no-stars", "--no-stars=1"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = {"Velmora.scr"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    displaySwitchOverrides = {};

    TakeDisplaySwitches(&argc, argv.data());

    std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(left, c.left) << label;
    EXPECT_STREQ(argv[0], "Velmora.scr") << label;
    EXPECT_EQ(argv[argc], nullptr) << label;
    EXPECT_EQ(displaySwitchOverrides.noStars, c.expected.noStars) << label;
    EXPECT_EQ(displaySwitchOverrides.noPanel, c.expected.noPanel) << label;
    EXPECT_EQ(displaySwitchOverrides.noClouds, c.expected.noClouds) << label;
    EXPECT_EQ(displaySwitchOverrides.noDayNight, c.expected.noDayNight) << label;
    EXPECT_EQ(displaySwitchOverrides.cityLights, c.expected.cityLights) << label;
    EXPECT_EQ(displaySwitchOverrides.noCityLights, c.expected.noCityLights) << label;
  }
}

// The stored switches give way to those on the command line; of the city
// lights' two, the one that turns them off wins.
TEST(DisplaySwitches, OverrideTheStoredOnes) {
  struct Applied {
    DisplaySwitchOverrides given;
    bool storedLights;
    bool lights, stars;
  };
  const Applied cases[] = {
      {{}, true, true, true},
      {{}, false, false, true},
      {{true}, false, false, false},
      {{false, false, false, false, true, false}, false, true, true},
      {{false, false, false, false, false, true}, true, false, true},
      {{false, false, false, false, true, true}, false, false, true},
  };
  for (const Applied& c : cases) {
    displaySwitchOverrides = c.given;
    SceneState scene;
    scene.showCityLights = c.storedLights;
    ApplyDisplaySwitchOverrides(scene);
    EXPECT_EQ(scene.showCityLights, c.lights);
    EXPECT_EQ(scene.showStars, c.stars);
  }
  displaySwitchOverrides = {};
}

}  // namespace
