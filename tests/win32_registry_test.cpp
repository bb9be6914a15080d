// The registry layer on the real registry of the current user (under Wine in
// the tests): types and exact sizes kept, strings stored as Unicode and read
// back as the caller's UTF-8 bytes, and the values as reg.exe shows them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/win32/wide_text.h"
#include "win32_run_program.h"

namespace {

constexpr char VENDOR_KEY[] = "SOFTWARE\\Quorvane";
constexpr char PRODUCT_KEY[] = "SOFTWARE\\Quorvane\\Velmora";
constexpr char SETTINGS_KEY[] = "SOFTWARE\\Quorvane\\Velmora\\Setting";

class Win32Registry : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
    ASSERT_TRUE(RegistryCreateKey(VENDOR_KEY));
    ASSERT_TRUE(RegistryCreateKey(PRODUCT_KEY));
    ASSERT_TRUE(RegistryCreateKey(SETTINGS_KEY));
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane"); }
};

// What reg.exe prints for `reg query "HKCU\...\Setting" /v name`.
std::string RegQueryOutput(const std::string& valueName) {
  std::wstring command;
  WideFromUtf8("reg.exe query \"HKCU\\SOFTWARE\\Quorvane\\Velmora\\Setting\" /v " + valueName, &command);
  return RunWin32Program(command).output;
}

struct ValueCase {
  const char* name;
  uint32_t type;
  std::string bytes;
  const char* regQueryLine;  // what reg.exe shows after the name, or null
};

// A path as the installer writes it (text and terminator), a path with
// Cyrillic letters, and the binary sizes the settings use.
const ValueCase VALUE_CASES[] = {
    {"textures00", REG_SZ, std::string("C:\\Velmora 3D\\earth.bmp", 24) + '\0', "REG_SZ    C:\\Velmora 3D\\earth.bmp"},
    {"places01", REG_SZ, std::string("C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\town_ru") + '\0', nullptr},
    {"Language", REG_BINARY, std::string("\x01\x00\x00\x00", 4), "REG_BINARY    01000000"},
    {"ShowStar", REG_BINARY, std::string("\x01", 1), "REG_BINARY    01"},
    {"Latitude", REG_BINARY, std::string("\x00\x00\x00\x00\x00\x80\x4B\x40", 8), "REG_BINARY    0000000000804B40"},
    {"Empty", REG_BINARY, std::string(), nullptr},
    {"Counter", REG_DWORD, std::string("\xD2\x04\x00\x00", 4), "REG_DWORD    0x4d2"},
};

TEST_F(Win32Registry, ValuesKeepTheirTypeAndExactSize) {
  for (const ValueCase& c : VALUE_CASES) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RegistrySetValue(SETTINGS_KEY, c.name, c.type, c.bytes.data(), c.bytes.size()));
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    uint32_t type = 0;
    size_t size = 99;
    ASSERT_EQ(RegistryQueryValue(SETTINGS_KEY, c.name, &type, buffer, sizeof buffer, &size),
              RegistryQueryResult::Found);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(std::string(buffer, size), c.bytes);
    EXPECT_EQ(buffer[size], '#') << "a byte beyond the value was written";

    // One byte short: the caller learns type and size, its buffer stays.
    if (!c.bytes.empty()) {
      memset(buffer, '#', sizeof buffer);
      type = 0;
      size = 0;
      EXPECT_EQ(RegistryQueryValue(SETTINGS_KEY, c.name, &type, buffer, c.bytes.size() - 1, &size),
                RegistryQueryResult::TooLarge);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(size, c.bytes.size());
      EXPECT_EQ(buffer[0], '#');
    }
    if (c.regQueryLine != nullptr) {
      const std::string output = RegQueryOutput(c.name);
      EXPECT_NE(output.find(std::string(c.name) + "    " + c.regQueryLine), std::string::npos) << output;
    }
  }
}

// Other programs see the path itself, not bytes of some code page.
TEST_F(Win32Registry, StringsAreUnicodeInTheRegistry) {
  const std::string path = "C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\town_ru";
  ASSERT_TRUE(RegistrySetValue(SETTINGS_KEY, "places01", REG_SZ, path.c_str(), path.size() + 1));
  wchar_t stored[64] = {};
  DWORD size = sizeof stored;
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane\\Velmora\\Setting", L"places01", RRF_RT_REG_SZ,
                         &type, stored, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(stored), L"C:\\\u041F\u0440\u043E\u0433\\town_ru");
}

TEST_F(Win32Registry, RefusesWhatItCannotKeepExactly) {
  // Bytes of an 8-bit code page are no UTF-8 and would come back changed.
  const char cp1251Text[] = "\xCF\xF0\xEE\xE3";
  EXPECT_FALSE(RegistrySetValue(SETTINGS_KEY, "places01", REG_SZ, cp1251Text, sizeof cp1251Text));
  EXPECT_EQ(RegistryQueryValue(SETTINGS_KEY, "places01", nullptr, nullptr, 0, nullptr), RegistryQueryResult::NotFound);
  const std::string large(REGISTRY_MAX_VALUE_SIZE + 1, 'x');
  EXPECT_FALSE(RegistrySetValue(SETTINGS_KEY, "Large", REG_BINARY, large.data(), large.size()));
  EXPECT_FALSE(RegistrySetValue(SETTINGS_KEY, "Line\nBreak", REG_BINARY, "x", 1));
}

TEST_F(Win32Registry, KeysAreMadeOnlyBelowAParentAndNeverBySettingAValue) {
  EXPECT_TRUE(RegistryKeyExists(SETTINGS_KEY));
  EXPECT_TRUE(RegistryCreateKey(SETTINGS_KEY)) << "an existing key counts as created";
  EXPECT_FALSE(RegistryCreateKey("SOFTWARE\\Quorvane\\Missing\\Child"));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\Missing"));
  EXPECT_FALSE(RegistrySetValue("SOFTWARE\\Quorvane\\Missing", "Language", REG_BINARY, "\0\0\0\0", 4));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\Missing"));
  EXPECT_FALSE(RegistryCreateKey(""));
  EXPECT_FALSE(RegistryKeyExists(nullptr));
}

TEST_F(Win32Registry, MissingKeysAndValuesAreNotFoundAndTouchNothing) {
  uint32_t type = 77;
  size_t size = 77;
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(RegistryQueryValue(SETTINGS_KEY, "Absent", &type, buffer, sizeof buffer, &size),
            RegistryQueryResult::NotFound);
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane\\Missing", "Language", &type, buffer, sizeof buffer, &size),
            RegistryQueryResult::NotFound);
  EXPECT_EQ(type, 77u);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(std::string(buffer, 4), "####");
}

// Names compare without regard to case, as the Linux store's do.
TEST_F(Win32Registry, NamesIgnoreCase) {
  ASSERT_TRUE(RegistrySetValue(SETTINGS_KEY, "ShowText", REG_BINARY, "\x01", 1));
  ASSERT_TRUE(RegistrySetValue("software\\quorvane\\velmora\\setting", "SHOWTEXT", REG_BINARY, "\x00", 1));
  char value = 9;
  ASSERT_EQ(RegistryQueryValue(SETTINGS_KEY, "showtext", nullptr, &value, 1, nullptr), RegistryQueryResult::Found);
  EXPECT_EQ(value, 0);
}

}  // namespace
