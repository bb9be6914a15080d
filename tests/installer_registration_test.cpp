/*
 * Checks the settings file that setup leaves behind, by running WriteInstallerSettings in a
 * temporary configuration home and comparing the file's text. A first installation is compared
 * with the full literal text; a second one with the earlier text after a few edits, which also
 * pins the order of the entries. The remaining tests cover a city list that the user already has a
 * copy of, and a settings folder that cannot be made.
 */
#include "installer/registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings_store.h"
#include "config_home_fixture.h"

namespace {

class InstallerSettingsTest : public ConfigHomeTest {
 protected:
  // A missing file reads as "(none)", which no expected text matches.
  std::string FileText() const { return ReadWholeFile(SettingsFilePath()).value_or("(none)"); }
};

// The eleven values in their order, the paths as strings, the numbers binary.
TEST_F(InstallerSettingsTest, FirstInstallationWritesTheElevenValuesInOrder) {
  InstallerState state;
  // The folder ends in a slash, as file names are joined straight onto it; the space checks that
  // such a path is stored whole.
  state.installFolder = "/home/ann/.local/share/Velmora 3D/";
  state.language = INSTALLER_ENGLISH;
  ASSERT_TRUE(WriteInstallerSettings(state));
  // The language is stored as four bytes and each switch as one. The textures are named as .bmp
  // files, not as the JPEGs they come from.
  EXPECT_EQ(FileText(),
            std::string(SETTINGS_FILE_WITH_KEYS_ONLY) +
            "\"textures00\"=\"/home/ann/.local/share/Velmora 3D/earth.bmp\"\n"
            "\"textures01\"=\"/home/ann/.local/share/Velmora 3D/earth_small.bmp\"\n"
            "\"textures02\"=\"/home/ann/.local/share/Velmora 3D/clouds.bmp\"\n"
            "\"textures03\"=\"/home/ann/.local/share/Velmora 3D/clouds_small.bmp\"\n"
            "\"textures04\"=\"/home/ann/.local/share/Velmora 3D/night.bmp\"\n"
            "\"textures05\"=\"/home/ann/.local/share/Velmora 3D/night_small.bmp\"\n"
            "\"places00\"=\"/home/ann/.local/share/Velmora 3D/town_en\"\n"
            "\"places01\"=\"/home/ann/.local/share/Velmora 3D/town_ru\"\n"
            "\"Language\"=hex:00,00,00,00\n"
            "\"ShowStar\"=hex:01\n"
            "\"ShowText\"=hex:01\n");
}

// A reinstallation into another folder in the other language takes over the
// paths, the language and the two switches it sets, and nothing else.
TEST_F(InstallerSettingsTest, ReinstallationKeepsWhatTheUserChose) {
  InstallerState first;
  // The language keeps its default here; the edit of "Language" further down relies on that being
  // stored with a first byte of 00.
  first.installFolder = "/opt/old/";
  ASSERT_TRUE(WriteInstallerSettings(first));
  const double latitude = 48.85;
  const unsigned char off = 0, placeOther = 1;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Latitude", &latitude, sizeof latitude));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &off, 1));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "ShowClouds", &off, 1));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "PlaceOther", &placeOther, 1));
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, "CityCurrent_en", 17));
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, "CityCurrent_ru", -1));
  // Taken after the user's changes, so that the edits below are the full difference the second
  // installation may make.
  const std::string before = FileText();

  InstallerState second;
  second.installFolder = "/home/ann/Velmora/";
  second.language = INSTALLER_RUSSIAN;
  ASSERT_TRUE(WriteInstallerSettings(second));

  std::string expected = before;
  for (const char* file : {"earth.bmp", "earth_small.bmp", "clouds.bmp", "clouds_small.bmp", "night.bmp",
                           "night_small.bmp", "town_en", "town_ru"}) {
    const size_t at = expected.find(std::string("/opt/old/") + file);
    ASSERT_NE(at, std::string::npos) << file;
    // 9 is the length of "/opt/old/", so the folder is exchanged and the file name after it stays.
    expected.replace(at, 9, "/home/ann/Velmora/");
  }
  // 17 characters reach just past the first byte. The number is stored low byte first, so 0
  // becoming 1 turns 00,00,00,00 into 01,00,00,00 and the other three bytes stay untouched.
  expected.replace(expected.find("\"Language\"=hex:00"), 17, "\"Language\"=hex:01");
  expected.replace(expected.find("\"ShowStar\"=hex:00"), 17, "\"ShowStar\"=hex:01");
  EXPECT_EQ(FileText(), expected);
}

// An update never takes the user's places away: a city list the user changed
// lives in the user's copy, and setup keeps naming it; the other files are
// the install folder's.
TEST_F(InstallerSettingsTest, AUsersCopyOfACityListStaysNamed) {
  const std::string copy = configHome_ + "/data/velmora/town_en";
  std::filesystem::create_directories(configHome_ + "/data/velmora");
  // The temporary stream closes at the end of the statement, so the copy is on disk before setup
  // looks for it.
  std::ofstream(copy) << "the user's places";
  InstallerState state;
  state.installFolder = "/opt/velmora/";
  ASSERT_TRUE(WriteInstallerSettings(state));
  const std::string text = FileText();
  EXPECT_NE(text.find("\"places00\"=\"" + copy + "\"\n"), std::string::npos) << text;
  // The choice is made for each list separately: no copy of town_ru exists, so the install
  // folder's file is named.
  EXPECT_NE(text.find("\"places01\"=\"/opt/velmora/town_ru\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"textures00\"=\"/opt/velmora/earth.bmp\"\n"), std::string::npos) << text;
}

TEST_F(InstallerSettingsTest, NothingIsWrittenWhenTheKeyCannotBeCreated) {
  // A regular file in the folder's place blocks its creation even for root, whom folder
  // permissions would not stop.
  std::ofstream(SettingsFolder()) << "a file where the settings folder must be";
  InstallerState state;
  state.installFolder = "/opt/velmora/";
  EXPECT_FALSE(WriteInstallerSettings(state));
  EXPECT_TRUE(std::filesystem::is_regular_file(SettingsFolder()));
  EXPECT_EQ(ReadWholeFile(SettingsFolder()), "a file where the settings folder must be");
}

}  // namespace
