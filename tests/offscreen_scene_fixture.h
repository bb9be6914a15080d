// Rendering tests of the scene on the offscreen host: a settings folder of
// their own with the settings key made, the clock's time zone UTC, and the
// host and the fixed clock released after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "display_settings.h"
#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "scene_restart.h"
#include "screensaver/app/scene.h"

// A fresh scene with the clock fixed at `moment` (UTC, as
// 2026-06-21T10:30:00Z), on a host opened with `options`, `frames` frames
// drawn; the host stays open for the picture to be read.
inline void DrawFreshScene(const char* moment, const OffscreenOptions& options, int frames) {
  time_t t = 0;
  EXPECT_TRUE(ParseUtcTimestamp(moment, &t)) << moment;
  FixClock(t);
  RestartScene();
  std::string error;
  EXPECT_TRUE(OpenOffscreenHost(options, &error)) << error;
  EXPECT_TRUE(RunOffscreenFrames(frames, &error)) << error;
}

class OffscreenSceneTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    ASSERT_TRUE(EnsureSettingsKey());
    SetHostProgram({ProvideSceneConfig, nullptr});
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    CloseOffscreenHost();
    ReleaseClock();
    ConfigHomeTest::TearDown();
  }
  // A one-byte setting: a display switch, the language.
  static void Store(const char* name, unsigned char value) { StoreSettingByte(name, value); }
};
