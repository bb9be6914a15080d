// The settings a picture test stores: one-byte values (the display switches,
// the language), and the picture with the globe alone lit, whose disc
// FindLitDisc (picture_checks.h) measures.
#pragma once

#include <gtest/gtest.h>

#include "common/settings_store.h"

inline void StoreSettingByte(const char* name, unsigned char value) {
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, name, &value, 1));
}

// The stars, the panel and the night side off: the globe evenly lit, and
// nothing else.
inline void ShowTheGlobeAlone() {
  StoreSettingByte("ShowStar", 0);
  StoreSettingByte("ShowText", 0);
  StoreSettingByte("ShowDayNight", 0);
}
