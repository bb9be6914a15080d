// Rendering tests of the scene on the offscreen host: a settings folder of
// their own with the settings key made, the clock's time zone UTC, and the
// host and the fixed clock released after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "display_settings.h"
#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "screensaver/app/scene.h"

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
