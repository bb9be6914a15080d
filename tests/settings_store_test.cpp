#include "common/settings_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/config_home_fixture.h"

using namespace std::string_literals;

namespace {

constexpr char SETTING_KEY[] = "SOFTWARE\\Quorvane\\Velmora\\Setting";
constexpr char PRODUCT_KEY[] = "SOFTWARE\\Quorvane\\Velmora";

using TypedBytes = std::pair<uint32_t, std::string>;

// Each test starts on a machine where the settings were never written.
class SettingsStoreTest : public ConfigHomeTest {
 protected:
  // The value's type and bytes as stored; type 0 and nothing when absent.
  static TypedBytes StoredValue(const char* name) {
    uint32_t type = 0;
    size_t size = 0;
    char stored[64];
    if (RegistryQueryValue(SETTING_KEY, name, &type, stored, sizeof stored, &size) != RegistryQueryResult::Found) {
      return {0, ""};
    }
    return {type, std::string(stored, size)};
  }
};

TEST_F(SettingsStoreTest, WritesBeforeTheKeyChainExistsAreLostAndLaterOnesPersist) {
  const int32_t language = 1;
  EXPECT_FALSE(WriteSettingBytes(SETTINGS_SUBKEY, "Language", &language, sizeof language));
  EXPECT_FALSE(WriteSettingString(SETTINGS_SUBKEY, "textures00", "/x/earth.bmp", 12));
  EXPECT_FALSE(CreateSettingsSubkey(SETTINGS_SUBKEY));
  EXPECT_FALSE(RegistryKeyExists(PRODUCT_KEY));
#ifndef _WIN32
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
#endif

  ASSERT_TRUE(EnsureSettingsKey());
  EXPECT_TRUE(RegistryKeyExists(SETTING_KEY));
#ifndef _WIN32
  EXPECT_EQ(SettingsSnapshot(), SETTINGS_FILE_WITH_KEYS_ONLY);
#endif
  int32_t read = -1;
  EXPECT_FALSE(ReadSettingBytes(SETTINGS_SUBKEY, "Language", &read, sizeof read));
  EXPECT_EQ(read, -1);

  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Language", &language, sizeof language));
  ASSERT_TRUE(EnsureSettingsKey());
  EXPECT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, "Language", &read, sizeof read));
  EXPECT_EQ(read, 1);
}

TEST_F(SettingsStoreTest, SubkeysAreCreatedOnlyBelowAnExistingProductKey) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  EXPECT_FALSE(CreateSettingsSubkey(SETTINGS_SUBKEY));
  EXPECT_FALSE(RegistryKeyExists(PRODUCT_KEY));

  ASSERT_TRUE(RegistryCreateKey(PRODUCT_KEY));
  EXPECT_TRUE(CreateSettingsSubkey("Other"));
  EXPECT_TRUE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora\\Other"));
  EXPECT_FALSE(RegistryKeyExists(SETTING_KEY));
  EXPECT_FALSE(CreateSettingsSubkey(""));
}

TEST_F(SettingsStoreTest, EnsureSettingsKeyFailsWhenTheFileCannotBeUsed) {
#ifdef _WIN32
  GTEST_SKIP() << "the registry of the current user is always there; only Linux keeps a settings file";
#else
  std::filesystem::create_directories(SettingsFilePath());
  EXPECT_FALSE(EnsureSettingsKey());
  EXPECT_TRUE(std::filesystem::is_directory(SettingsFilePath()));
#endif
}

TEST_F(SettingsStoreTest, WritesNeverCreateTheirKey) {
  ASSERT_TRUE(EnsureSettingsKey());
  const uint8_t on = 1;
  EXPECT_FALSE(WriteSettingBytes("Other", "ShowStar", &on, 1));
  EXPECT_FALSE(WriteSettingString("Other", "places00", "/x/town_en", 10));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora\\Other"));
}

TEST_F(SettingsStoreTest, ReadersAcceptWhatFitsAndTheRightTypeAndLeaveTheBufferOtherwiseAlone) {
  struct Case {
    const char* label;
    uint32_t storedType;
    std::string stored;
    size_t capacity;
    bool stringReader;
    bool accepted;
  };
  const std::string texture = "/home/ann/.local/share/Velmora 3D/earth.bmp\0"s;
  const std::string place(299, 'p');
  const Case cases[] = {
      {"Language of 4 bytes", REG_BINARY, "\1\0\0\0"s, 4, false, true},
      {"Language of 8 bytes in 4", REG_BINARY, "\1\0\0\0\0\0\0\0"s, 4, false, false},
      {"integer stored as REG_DWORD", REG_DWORD, "\1\0\0\0"s, 4, false, true},
      {"switch in a larger buffer", REG_BINARY, "\1", 4, false, true},
      {"empty value", REG_BINARY, "", 0, false, true},
      {"texture path as REG_SZ", REG_SZ, texture, 300, true, true},
      {"texture path as REG_BINARY", REG_BINARY, texture, 300, true, false},
      {"texture path as REG_EXPAND_SZ", REG_EXPAND_SZ, texture, 300, true, false},
      {"places00 as REG_SZ of 300", REG_SZ, place + '\0', 300, false, true},
      {"places00 as REG_BINARY of 300", REG_BINARY, place + '\0', 300, false, true},
      {"places00 of 301", REG_SZ, place + "q\0"s, 300, false, false},
      {"string of 300 read as string", REG_SZ, place + '\0', 300, true, true},
      {"string of 301 read as string", REG_SZ, place + "q\0"s, 300, true, false},
  };
  ASSERT_TRUE(EnsureSettingsKey());
  for (const Case& c : cases) {
    ASSERT_TRUE(RegistrySetValue(SETTING_KEY, "value", c.storedType, c.stored.data(), c.stored.size())) << c.label;
    std::vector<char> buffer(c.capacity + 16, '#');
    bool read = c.stringReader ? ReadSettingString(SETTINGS_SUBKEY, "value", buffer.data(), c.capacity)
                               : ReadSettingBytes(SETTINGS_SUBKEY, "value", buffer.data(), c.capacity);
    EXPECT_EQ(read, c.accepted) << c.label;
    std::string expected(buffer.size(), '#');
    if (c.accepted) expected.replace(0, c.stored.size(), c.stored);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected) << c.label;
  }

  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(ReadSettingBytes(SETTINGS_SUBKEY, "absent", buffer, sizeof buffer));
  EXPECT_FALSE(ReadSettingString(SETTINGS_SUBKEY, "absent", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST_F(SettingsStoreTest, StringsAreStoredWithTheirTerminatorAndBytesAsBinary) {
  struct Case {
    const char* text;
    size_t length;
    std::string stored;
  };
  const Case cases[] = {
      {"/home/ann/Velmora 3D/town_en", 28, "/home/ann/Velmora 3D/town_en\0"s},
      {"abcdef", 3, "abc\0"s},
      {"", 0, "\0"s},
      {"C:\\\"\xD0\x9F", 6, "C:\\\"\xD0\x9F\0"s},
#ifndef _WIN32
      // The settings file keeps any byte; Windows' registry holds Unicode text.
      {"C:\\\"\xe9\xff", 6, "C:\\\"\xe9\xff\0"s},
#endif
  };
  ASSERT_TRUE(EnsureSettingsKey());
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, "places00", c.text, c.length)) << c.text;
    EXPECT_EQ(StoredValue("places00"), TypedBytes(REG_SZ, c.stored)) << c.text;
  }

  const double latitude = 55.133;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "places00", &latitude, sizeof latitude));
  uint32_t type = 0;
  size_t size = 0;
  double stored = 0;
  ASSERT_EQ(RegistryQueryValue(SETTING_KEY, "places00", &type, &stored, sizeof stored, &size),
            RegistryQueryResult::Found);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, sizeof latitude);
  EXPECT_EQ(stored, latitude);
  char text[300];
  EXPECT_FALSE(ReadSettingString(SETTINGS_SUBKEY, "places00", text, sizeof text));
}

TEST_F(SettingsStoreTest, NumbersAreFourLittleEndianBytesAndShorterValuesReadZeroExtended) {
  ASSERT_TRUE(EnsureSettingsKey());
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, "CityCurrent_en", -2));
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, "Language", 0x01020304));
  EXPECT_EQ(StoredValue("CityCurrent_en"), TypedBytes(REG_BINARY, "\xfe\xff\xff\xff"s));
  EXPECT_EQ(StoredValue("Language"), TypedBytes(REG_BINARY, "\x04\x03\x02\x01"s));
#ifndef _WIN32
  EXPECT_NE(SettingsSnapshot().find("\"CityCurrent_en\"=hex:fe,ff,ff,ff\n"), std::string::npos) << SettingsSnapshot();
  EXPECT_NE(SettingsSnapshot().find("\"Language\"=hex:04,03,02,01\n"), std::string::npos) << SettingsSnapshot();
#endif
  int32_t value = 0;
  ASSERT_TRUE(ReadSettingInt32(SETTINGS_SUBKEY, "CityCurrent_en", &value));
  EXPECT_EQ(value, -2);

  const unsigned char twoBytes[] = {0x05, 0x01};
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "CityCurrent_ru", twoBytes, sizeof twoBytes));
  ASSERT_TRUE(ReadSettingInt32(SETTINGS_SUBKEY, "CityCurrent_ru", &value));
  EXPECT_EQ(value, 0x0105);
  const unsigned char fiveBytes[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "CityCurrent_ru", fiveBytes, sizeof fiveBytes));
  value = 7;
  EXPECT_FALSE(ReadSettingInt32(SETTINGS_SUBKEY, "CityCurrent_ru", &value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(ReadSettingInt32(SETTINGS_SUBKEY, "Absent", &value));
}

TEST_F(SettingsStoreTest, NullPointersAndOverlongInputsFailWithoutHarm) {
  ASSERT_TRUE(EnsureSettingsKey());
  const uint8_t on = 1;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &on, 1));
  const std::string before = SettingsSnapshot();
  const std::vector<char> oversized(REGISTRY_MAX_VALUE_SIZE + 1, 'x');
  char buffer[8];

  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"subkey null", [] { return CreateSettingsSubkey(nullptr); }},
      {"write bytes, subkey null", [&] { return WriteSettingBytes(nullptr, "ShowStar", &on, 1); }},
      {"write bytes, name null", [&] { return WriteSettingBytes(SETTINGS_SUBKEY, nullptr, &on, 1); }},
      {"write bytes, data null", [] { return WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", nullptr, 1); }},
      {"write bytes, too many",
       [&] { return WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", oversized.data(), oversized.size()); }},
      {"write string, text null", [] { return WriteSettingString(SETTINGS_SUBKEY, "ShowStar", nullptr, 0); }},
      {"write string, length with no room for the terminator",
       [&] { return WriteSettingString(SETTINGS_SUBKEY, "ShowStar", oversized.data(), REGISTRY_MAX_VALUE_SIZE); }},
      {"write string, largest length",
       [&] { return WriteSettingString(SETTINGS_SUBKEY, "ShowStar", oversized.data(), SIZE_MAX); }},
      {"write string, name null", [] { return WriteSettingString(SETTINGS_SUBKEY, nullptr, "a", 1); }},
      {"read bytes, buffer null", [] { return ReadSettingBytes(SETTINGS_SUBKEY, "ShowStar", nullptr, 8); }},
      {"read bytes, subkey null", [&] { return ReadSettingBytes(nullptr, "ShowStar", buffer, 8); }},
      {"read string, name null", [&] { return ReadSettingString(SETTINGS_SUBKEY, nullptr, buffer, 8); }},
  };
  for (const auto& [label, call] : calls) {
    EXPECT_FALSE(call()) << label;
    EXPECT_EQ(SettingsSnapshot(), before) << label;
  }
}

TEST_F(SettingsStoreTest, AnyCapacityIsAcceptedWithoutReservingIt) {
  ASSERT_TRUE(EnsureSettingsKey());
  const uint8_t on = 1;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "ShowStar", &on, 1));
  uint8_t read[2] = {7, 7};
  EXPECT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, "ShowStar", read, SIZE_MAX));
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], 7);
}

}  // namespace
