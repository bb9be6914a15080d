/*
 * Tests a registry kept in one REGEDIT4 text file by calling its functions and then comparing
 * their results with the bytes on disk. Most tests create SOFTWARE\Quorvane first, because a value
 * needs an existing key and a key needs an existing parent. Query and Set wrap the raw calls,
 * while WriteFile plants a file from elsewhere and DamagedFiles finds those the registry has set
 * aside. The later tests feed in damaged, oversized, unreadable and linked files. The last two
 * fork writers that share the file with the parent process, to check it after a kill and after
 * writes at the same time.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/config_home_fixture.h"
#include "tests/kill_trials.h"

using namespace std::string_literals;

namespace {

// Lies three levels below SOFTWARE, so a test that starts without a file cannot set a value here
// until the keys above it and the key itself exist.
constexpr char SETTING_KEY[] = "SOFTWARE\\Quorvane\\Velmora\\Setting";

// One value as read back. For a REG_SZ the data holds the terminating NUL too, if one was stored,
// so expected strings in the tests spell it out.
struct StoredValue {
  uint32_t type;
  std::string data;
};

// Reaches the settings folder directly on disk, around the registry calls, so that a test can
// plant any bytes as the settings file and see what became of them.
class RegistryTest : public ConfigHomeTest {
 protected:
  // Replaces the whole file. The stream is a temporary, so the text is flushed and the file closed
  // before the next registry call reads it.
  void WriteFile(const std::string& text) const {
    std::filesystem::create_directories(SettingsFolder());
    std::ofstream(SettingsFilePath(), std::ios::binary) << text;
  }

  // Finds files by the prefix their names get when set aside, in no particular order. A missing
  // folder gives an empty list, where the directory iterator would throw.
  std::vector<std::string> DamagedFiles() const {
    std::vector<std::string> paths;
    if (!std::filesystem::exists(SettingsFolder())) return paths;
    for (const auto& entry : std::filesystem::directory_iterator(SettingsFolder())) {
      if (entry.path().filename().string().starts_with("registry.reg.damaged-")) paths.push_back(entry.path());
    }
    return paths;
  }
};

// Asks twice: first with no buffer, to learn the size, then with a buffer of just that size. An
// 8-byte value answers TooLarge with size 8 and is then read into 8 bytes. An empty value is Found
// at once, so the first call is checked for NotFound alone. Tests that use the result without
// checking it rely on the value being there.
std::optional<StoredValue> Query(const char* path, const char* name) {
  uint32_t type = 0;
  size_t size = 0;
  if (RegistryQueryValue(path, name, &type, nullptr, 0, &size) == RegistryQueryResult::NotFound) return std::nullopt;
  std::string data(size, '\0');
  // Anything but Found here, such as a value that went away or grew between the two calls, counts
  // as no value.
  if (RegistryQueryValue(path, name, &type, data.data(), data.size(), &size) != RegistryQueryResult::Found) {
    return std::nullopt;
  }
  return StoredValue{type, data};
}

// The size comes from the string, so NULs inside the data are stored and a REG_SZ gets a
// terminator only if the caller put one in. The name ends at its first NUL.
bool Set(const char* path, const std::string& name, uint32_t type, const std::string& data) {
  return RegistrySetValue(path, name.c_str(), type, data.data(), data.size());
}

// The data a writer stores in its `round`: its own number, then a run of bytes
// whose length and content follow from that number, so that any mix of two
// writes is told apart from a whole one.
std::string RoundData(uint64_t round) {
  // The length runs from 8 to 3007 bytes. Round 7 gives 8 + 259 = 267 bytes filled with 0xd9 (7 *
  // 31 = 217); round 0 gives just 8 zero bytes. Neighbouring rounds differ in both length and
  // fill.
  std::string data(8 + round * 37 % 3000, static_cast<char>(round * 31));
  // The number goes over the first 8 bytes of the fill, lowest byte first; IsRoundData reads it
  // back in the same order.
  for (int i = 0; i < 8; ++i) data[i] = static_cast<char>(round >> (8 * i));
  return data;
}

// Takes the number from the data's own first 8 bytes and builds the whole again from it, so a
// wrong length or one foreign byte shows without knowing which round was written last.
bool IsRoundData(const std::string& data) {
  if (data.size() < 8) return false;
  uint64_t round = 0;
  // Goes from the highest byte down to undo the order of RoundData. The cast keeps bytes from 0x80
  // up from being sign-extended over the bits already gathered.
  for (int i = 7; i >= 0; --i) round = round << 8 | static_cast<unsigned char>(data[i]);
  return data == RoundData(round);
}

// Without the fixture, as the test sets HOME and XDG_CONFIG_HOME itself. An empty or relative
// XDG_CONFIG_HOME counts as unset, and the path falls back to .config under HOME.
TEST(RegistryFilePathTest, FollowsXdgConfigHomeElseHome) {
  struct Case {
    const char* configHome;  // null: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/cfg", "/srv/cfg/velmora/registry.reg"},
      {nullptr, "/home/ann/.config/velmora/registry.reg"},
      {"", "/home/ann/.config/velmora/registry.reg"},
      {"relative/cfg", "/home/ann/.config/velmora/registry.reg"},
  };
  const char* savedHome = getenv("HOME");
  // Copied because the setenv below may make the pointer from getenv invalid.
  std::string home = savedHome ? savedHome : "";
  setenv("HOME", "/home/ann", 1);
  for (const Case& c : cases) {
    if (c.configHome) {
      setenv("XDG_CONFIG_HOME", c.configHome, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(RegistryFilePath(), c.expected) << (c.configHome ? c.configHome : "(unset)");
  }
  unsetenv("XDG_CONFIG_HOME");
  if (savedHome) setenv("HOME", home.c_str(), 1);
}

// ---- keys

TEST_F(RegistryTest, SoftwareAlwaysExistsAndNeedsNoFile) {
  EXPECT_TRUE(RegistryKeyExists("SOFTWARE"));
  EXPECT_TRUE(RegistryKeyExists("software"));
  // Creating the root key succeeds as for any key that exists, but writes nothing: the check at
  // the end finds not even the settings folder.
  EXPECT_TRUE(RegistryCreateKey("SOFTWARE"));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane"));
  EXPECT_FALSE(std::filesystem::exists(SettingsFolder()));
}

TEST_F(RegistryTest, CreatesOnlyKeysWhoseParentExists) {
  // Fails because SOFTWARE\Quorvane is missing; the parent is not made on the way, and no file is
  // left behind by the refusal.
  EXPECT_FALSE(RegistryCreateKey("SOFTWARE\\Quorvane\\Velmora"));
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));

  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane\\Velmora"));
  // Creating an existing key again succeeds. The exact file text below shows that it adds no
  // second section.
  EXPECT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane\\Velmora"));
  EXPECT_TRUE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora"));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora\\Setting"));
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora]\n");
}

// The first spelling stays in the file for keys and value names alike, while later calls find them
// in any case. A write under another spelling replaces the data and leaves the name as it was.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  EXPECT_TRUE(RegistryKeyExists("software\\QUORVANE"));
  EXPECT_TRUE(RegistryCreateKey("Software\\QUORVANE"));
  // The parent is named in lower case here, yet the new section is written with the parent's
  // stored spelling, SOFTWARE\Quorvane.
  ASSERT_TRUE(RegistryCreateKey("software\\quorvane\\Velmora"));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane\\Velmora", "Language", REG_BINARY, "\x01"s));
  ASSERT_TRUE(Set("SOFTWARE\\QUORVANE\\VELMORA", "LANGUAGE", REG_BINARY, "\x02"s));

  auto value = Query("software\\quorvane\\velmora", "language");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->data, "\x02");
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora]\n"
            "\"Language\"=hex:02\n");
}

TEST_F(RegistryTest, RejectsPathsAndNamesBeyondTheLimitsAndAcceptsThoseAtThem) {
  // Also makes the settings file exist, which the loops below need: they dereference the result of
  // ReadWholeFile.
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));

  struct PathCase {
    std::string path;
    bool valid;
  };
  // The key name limit is tried from both sides, one character over and exactly at it. Line breaks
  // are refused, as they would split a section line, whereas brackets, quotes, semicolons and
  // bytes beyond ASCII are allowed.
  const PathCase paths[] = {
      {"", false},
      {"SOFTWARE\\", false},
      {"\\SOFTWARE\\A", false},
      {"SOFTWARE\\\\A", false},
      {"SOFTWAREX\\A", false},
      {"Environment", false},
      {"SOFTWARE\\A\nB", false},
      {"SOFTWARE\\A\rB", false},
      {"SOFTWARE\\" + std::string(REGISTRY_MAX_KEY_NAME_LENGTH + 1, 'k'), false},
      {"SOFTWARE\\" + std::string(REGISTRY_MAX_KEY_NAME_LENGTH, 'k'), true},
      {"SOFTWARE\\[odd] \"name\"; \xe9", true},
  };
  for (const PathCase& c : paths) {
    const std::string before = *ReadWholeFile(SettingsFilePath());
    EXPECT_EQ(RegistryCreateKey(c.path.c_str()), c.valid) << c.path;
    EXPECT_EQ(RegistryKeyExists(c.path.c_str()), c.valid) << c.path;
    // For a valid path the key was created two lines up, so the value goes in. For an invalid one
    // all three calls must fail and leave the file byte for byte as it was.
    EXPECT_EQ(Set(c.path.c_str(), "v", REG_BINARY, "x"), c.valid) << c.path;
    if (c.valid) {
      EXPECT_EQ(Query(c.path.c_str(), "v")->data, "x") << c.path;
    } else {
      EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before) << c.path;
    }
  }

  struct ValueCase {
    std::string name;
    size_t size;
    bool valid;
  };
  // Name length and data size are each tried one over the limit and exactly at it. The largest
  // value is stored only once, since a second one of that size would not fit into the file.
  const ValueCase values[] = {
      {"a\nb", 1, false},
      {"a\rb", 1, false},
      {std::string(REGISTRY_MAX_VALUE_NAME_LENGTH + 1, 'n'), 1, false},
      {"big", REGISTRY_MAX_VALUE_SIZE + 1, false},
      {std::string(REGISTRY_MAX_VALUE_NAME_LENGTH, 'n'), 1, true},
      {"largest", REGISTRY_MAX_VALUE_SIZE, true},
  };
  for (const ValueCase& c : values) {
    const std::string before = *ReadWholeFile(SettingsFilePath());
    std::string data(c.size, '\x5a');
    // The message shows the first ten characters of the name, which at the limit would otherwise
    // swamp the output.
    EXPECT_EQ(Set("SOFTWARE\\Quorvane", c.name, REG_BINARY, data), c.valid) << c.name.substr(0, 10);
    if (c.valid) {
      EXPECT_EQ(Query("SOFTWARE\\Quorvane", c.name.c_str())->data, data) << c.name.substr(0, 10);
    } else {
      EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before) << c.name.substr(0, 10);
    }
  }
}

TEST_F(RegistryTest, NullArgumentsAreRefused) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  const std::string before = *ReadWholeFile(SettingsFilePath());
  EXPECT_FALSE(RegistryCreateKey(nullptr));
  EXPECT_FALSE(RegistryKeyExists(nullptr));
  EXPECT_FALSE(RegistrySetValue(nullptr, "v", REG_BINARY, "x", 1));
  EXPECT_FALSE(RegistrySetValue("SOFTWARE\\Quorvane", nullptr, REG_BINARY, "x", 1));
  // Null data with a size of 1 is refused, though the key exists and the name is valid.
  EXPECT_FALSE(RegistrySetValue("SOFTWARE\\Quorvane", "v", REG_BINARY, nullptr, 1));
  EXPECT_EQ(RegistryQueryValue(nullptr, "v", nullptr, nullptr, 0, nullptr), RegistryQueryResult::NotFound);
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", nullptr, nullptr, nullptr, 0, nullptr),
            RegistryQueryResult::NotFound);
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before);
}

// ---- values

TEST_F(RegistryTest, SettingAValueNeverCreatesItsKey) {
  // No key on this path exists yet, so the value is refused without even starting a file.
  EXPECT_FALSE(Set(SETTING_KEY, "Language", REG_BINARY, "\0\0\0\0"s));
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));

  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  const std::string before = *ReadWholeFile(SettingsFilePath());
  // Having the parent is not enough: the value's own key must exist, and the failed call must not
  // add it.
  EXPECT_FALSE(Set("SOFTWARE\\Quorvane\\Velmora", "Language", REG_BINARY, "\0\0\0\0"s));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora"));
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before);
}

TEST_F(RegistryTest, ValuesKeepTypeSizeAndBytesInTheirTextForm) {
  struct Case {
    std::string name;
    uint32_t type;
    std::string data;
    std::string line;
  };
  // A REG_SZ is written as quoted text only if it ends in its one NUL and holds no line break;
  // otherwise its bytes go out as hex(1). A REG_DWORD needs exactly 4 bytes and is written as a
  // number, lowest byte first in the data, so 78 56 34 12 becomes 12345678. Other types carry
  // their number in hexadecimal, as in hex(1a), and binary is plain hex. The empty name is written
  // as @.
  const Case cases[] = {
      {"textures00", REG_SZ, "/home/ann/.local/share/Velmora 3D/earth.bmp\0"s,
       "\"textures00\"=\"/home/ann/.local/share/Velmora 3D/earth.bmp\""},
      {"say \"\\x\"", REG_SZ, "C:\\Dir\\\"q\"\xe9\xff\x01\0"s, "\"say \\\"\\\\x\\\"\"=\"C:\\\\Dir\\\\\\\"q\\\"\xe9\xff\x01\""},
      {"\xd0\xff name", REG_SZ, "\0"s, "\"\xd0\xff name\"=\"\""},
      {"", REG_SZ, "default\0"s, "@=\"default\""},
      {"unterminated", REG_SZ, "abc", "\"unterminated\"=hex(1):61,62,63"},
      {"empty string", REG_SZ, "", "\"empty string\"=hex(1):"},
      {"embedded nul", REG_SZ, "a\0b\0"s, "\"embedded nul\"=hex(1):61,00,62,00"},
      {"line break", REG_SZ, "a\nb\r\0"s, "\"line break\"=hex(1):61,0a,62,0d,00"},
      {"binary", REG_BINARY, "\x00\x01\x7f\x80\xff"s, "\"binary\"=hex:00,01,7f,80,ff"},
      {"empty binary", REG_BINARY, "", "\"empty binary\"=hex:"},
      {"dword", REG_DWORD, "\x78\x56\x34\x12", "\"dword\"=dword:12345678"},
      {"short dword", REG_DWORD, "\x01\x02\x03", "\"short dword\"=hex(4):01,02,03"},
      {"expand", REG_EXPAND_SZ, "%HOME%\0"s, "\"expand\"=hex(2):25,48,4f,4d,45,25,00"},
      {"multi", REG_MULTI_SZ, "a\0b\0\0"s, "\"multi\"=hex(7):61,00,62,00,00"},
      {"none", REG_NONE, "\x09", "\"none\"=hex(0):09"},
      {"type 1a", 0x1a, "\x0a", "\"type 1a\"=hex(1a):0a"},
      {"largest type", 0xffffffff, "\x01", "\"largest type\"=hex(ffffffff):01"},
  };
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  // Everything is stored before anything is checked, so each value must also survive the writes
  // that come after it.
  for (const Case& c : cases) ASSERT_TRUE(Set("SOFTWARE\\Quorvane", c.name, c.type, c.data)) << c.line;

  const std::string text = *ReadWholeFile(SettingsFilePath());
  for (const Case& c : cases) {
    // The line ends on both sides make this match a whole line. Without them a short form such as
    // "empty binary"=hex: would also match a line with bytes after it.
    EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << c.line;
    auto value = Query("SOFTWARE\\Quorvane", c.name.c_str());
    ASSERT_TRUE(value) << c.line;
    EXPECT_EQ(value->type, c.type) << c.line;
    EXPECT_EQ(value->data, c.data) << c.line;
  }
}

TEST_F(RegistryTest, LongHexListsWrapWithinEightyColumnsAndReadBack) {
  std::string data;
  // The cast keeps the low 8 bits, so the bytes wrap round: 36 * 7 is 252 and 37 * 7 = 259 becomes
  // 3. Over 1000 steps every byte value turns up.
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "a rather long value name", REG_MULTI_SZ, data));
  // Follows the long list in the file, so that a continuation which ran on too far or stopped too
  // early would spoil this value.
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "after", REG_SZ, "still here\0"s));

  std::istringstream lines(*ReadWholeFile(SettingsFilePath()));
  int continuations = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.starts_with("  ")) ++continuations;
  }
  // 1000 bytes at three characters each need at least 38 lines of 80, so the bound is loose and
  // leaves the exact wrapping open.
  EXPECT_GT(continuations, 10);
  EXPECT_EQ(Query("SOFTWARE\\Quorvane", "a rather long value name")->data, data);
  EXPECT_EQ(Query("SOFTWARE\\Quorvane", "after")->data, "still here\0"s);
}

TEST_F(RegistryTest, QueryTellsFoundTooLargeAndMissingApart) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "eight", REG_BINARY, "12345678"));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "empty", REG_SZ, ""));

  // Larger than the 8-byte value and filled with a marker, so that bytes written past the value's
  // end, or written at all on a failure, can be seen.
  char buffer[12];
  uint32_t type = 99;
  size_t size = 99;
  memset(buffer, '#', sizeof buffer);
  // One byte too small. The type and the needed size are still reported, but no part of the value
  // is copied.
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", "eight", &type, buffer, 7, &size),
            RegistryQueryResult::TooLarge);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "############");

  // A null buffer counts as no room whatever capacity is claimed with it.
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", "eight", nullptr, nullptr, 100, &size),
            RegistryQueryResult::TooLarge);

  // Null for the type and the size is accepted; the caller just does not learn them.
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", "eight", nullptr, buffer, sizeof buffer, nullptr),
            RegistryQueryResult::Found);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "12345678####");

  type = 99;
  size = 99;
  // An empty value fits into no buffer at all, so this is Found and not TooLarge. Query depends on
  // the two being told apart from NotFound.
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", "empty", &type, nullptr, 0, &size), RegistryQueryResult::Found);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 0u);

  type = 99;
  size = 99;
  // A missing value and a missing key answer alike and leave type, size and buffer untouched,
  // which the 99s and the earlier buffer content show.
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Quorvane", "absent", &type, buffer, sizeof buffer, &size),
            RegistryQueryResult::NotFound);
  EXPECT_EQ(RegistryQueryValue("SOFTWARE\\Absent", "eight", &type, buffer, sizeof buffer, &size),
            RegistryQueryResult::NotFound);
  EXPECT_EQ(type, 99u);
  EXPECT_EQ(size, 99u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "12345678####");
}

// ---- reading files written elsewhere

// As the registry's own exporter writes it: CRLF, a section per key, long hex
// lists continued; here also a comment, a missing parent section, a repeated
// section and a repeated value, which import merges with the last one winning.
const std::string EXPORTED_FILE =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quorvane]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quorvane\\Velmora\\Setting]\r\n"
    "\"Language\"=hex:01,00,00,00\r\n"
    "\"Latitude\"=hex:00,00,00,00,00,80,4B,40\r\n"
    "\"textures00\"=\"C:\\\\Program Files\\\\Velmora 3D\\\\earth.bmp\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Path\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,4c,00,\\\r\n"
    "  45,00,25,00,00,00\r\n"
    "@=\"default\"\r\n"
    "; written by hand\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
    "\"Keep\"=hex(7):61,00,62,00,00,\\\r\n"
    "\t00\r\n"
    "\"Empty\"=hex:\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\QUORVANE\\VELMORA\\SETTING]\r\n"
    "\"language\"=hex:02,00,00,00\r\n"
    "\r\n";

// One value that EXPORTED_FILE must yield, whatever line form it was written in there.
struct ExpectedValue {
  const char* path;
  const char* name;
  uint32_t type;
  std::string data;
};

// What the merge leaves. Language is 02 because the repeated section, spelt in capitals, comes
// last. Count shows a dword turned into bytes, 0000002a into 2a 00 00 00. Path and Keep are put
// together from continued lines, one indented by spaces and one by a tab.
const ExpectedValue EXPORTED_VALUES[] = {
    {SETTING_KEY, "Language", REG_BINARY, "\x02\0\0\0"s},
    {SETTING_KEY, "Latitude", REG_BINARY, "\0\0\0\0\0\x80\x4b\x40"s},
    {SETTING_KEY, "textures00", REG_SZ, "C:\\Program Files\\Velmora 3D\\earth.bmp\0"s},
    {SETTING_KEY, "Count", REG_DWORD, "\x2a\0\0\0"s},
    {SETTING_KEY, "Path", REG_EXPAND_SZ, "%\0U\0S\0E\0R\0P\0R\0O\0F\0I\0L\0E\0%\0\0\0"s},
    {SETTING_KEY, "", REG_SZ, "default\0"s},
    {"SOFTWARE\\Other", "Keep", REG_MULTI_SZ, "a\0b\0\0\0"s},
    {"SOFTWARE\\Other", "Empty", REG_BINARY, ""},
};

// A failed ASSERT here ends this helper but not the test that called it, so the caller's later
// checks still run.
void ExpectExportedValues() {
  for (const ExpectedValue& expected : EXPORTED_VALUES) {
    auto value = Query(expected.path, expected.name);
    ASSERT_TRUE(value) << expected.name;
    EXPECT_EQ(value->type, expected.type) << expected.name;
    EXPECT_EQ(value->data, expected.data) << expected.name;
  }
}

TEST_F(RegistryTest, ReadsAnExportAndKeepsItsContentWhenAValueIsSet) {
  WriteFile(EXPORTED_FILE);
  // This key has no section of its own in the file; it exists because the section of Setting below
  // it implies it.
  EXPECT_TRUE(RegistryKeyExists("SOFTWARE\\Quorvane\\Velmora"));
  EXPECT_TRUE(RegistryKeyExists(SETTING_KEY));
  EXPECT_TRUE(RegistryKeyExists("SOFTWARE\\Other"));
  ExpectExportedValues();

  // Setting one value writes the whole file anew, so the values are checked a second time
  // afterwards.
  ASSERT_TRUE(Set(SETTING_KEY, "ShowStar", REG_BINARY, "\x01"));
  ExpectExportedValues();
  EXPECT_EQ(Query(SETTING_KEY, "ShowStar")->data, "\x01");
  const std::string text = *ReadWholeFile(SettingsFilePath());
  // The rewritten file has plain line feeds, a section for the key that was only implied, and the
  // merged Language under its first spelling with its last data.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quorvane\\Velmora]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Language\"=hex:02,00,00,00\n"), std::string::npos);
}

TEST_F(RegistryTest, AcceptsTheLooserFormsOfAWellFormedFile) {
  struct Case {
    const char* label;
    std::string text;
    std::optional<std::string> value;  // of "v" in SOFTWARE\A
  };
  const Case cases[] = {
      {"zero-length file", "", std::nullopt},
      {"header only", "REGEDIT4", std::nullopt},
      {"no line end at the end", "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"v\"=hex:01", "\x01"},
      {"root in lower case", "REGEDIT4\n[hkey_current_user\\software\\A]\n\"v\"=hex:01\n", "\x01"},
      {"blank lines of spaces", "REGEDIT4\n  \n[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\t\n\"v\"=hex:01\n", "\x01"},
      {"default value quoted", "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"\"=hex:01\n\"v\"=hex:02\n", "\x02"},
      {"section of SOFTWARE itself", "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE]\n\"x\"=hex:01\n", std::nullopt},
  };
  // Each round writes its file over the last one, including the key SOFTWARE\B added there.
  for (const Case& c : cases) {
    WriteFile(c.text);
    // In these cases the key A exists exactly where v has a value, so one expectation serves for
    // both checks.
    EXPECT_EQ(RegistryKeyExists("SOFTWARE\\A"), c.value.has_value()) << c.label;
    auto value = Query("SOFTWARE\\A", "v");
    EXPECT_EQ(value ? std::optional(value->data) : std::nullopt, c.value) << c.label;
    // The creation alone would not prove the file was accepted, as it succeeds on a damaged one
    // too by setting that aside. The next check rules this out.
    EXPECT_TRUE(RegistryCreateKey("SOFTWARE\\B")) << c.label;
    EXPECT_TRUE(DamagedFiles().empty()) << c.label;
  }
}

// ---- damaged files

const std::string VALID_START =
    "REGEDIT4\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]\n"
    "\"Language\"=hex:01,00,00,00\n";

struct DamageCase {
  const char* label;
  std::string text;
};

// One byte more than a value may hold.
std::string OversizedValueLine() {
  std::string line = "\"big\"=hex:";
  for (size_t i = 0; i < REGISTRY_MAX_VALUE_SIZE; ++i) line += "00,";
  // Ends in a byte without a comma, as a trailing comma would be damage of another kind and hide
  // whether the size is checked.
  return line + "00\n";
}

// The valid start padded with a comment line to `size` bytes.
std::string PaddedSettingsText(size_t size) {
  // The 2 stands for the semicolon and the line end. VALID_START is 91 bytes, so a size of 100
  // gets 7 x's. A size below 93 would wrap the unsigned subtraction round to a huge count.
  return VALID_START + ";" + std::string(size - VALID_START.size() - 2, 'x') + "\n";
}

std::vector<DamageCase> DamageCases() {
  // Nearly every case holds a valid Language line beside its one fault, so a reader that skipped
  // bad lines and kept the rest would be caught. The substr(9) drops the header line, REGEDIT4 and
  // its line end. Texts with a NUL use string literals with a length, or they would be cut there.
  return {
      {"no header", "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]\n\"Language\"=hex:01,00,00,00\n"},
      {"other header", "Windows Registry Editor Version 5.00\n" + VALID_START.substr(9)},
      {"header after a blank line", "\n" + VALID_START},
      {"header with a byte order mark", "\xef\xbb\xbf" + VALID_START},
      {"garbage line", VALID_START + "Language=1\n"},
      {"bad hex digit", VALID_START + "\"a\"=hex:0g\n"},
      {"one-digit byte", VALID_START + "\"a\"=hex:1,02\n"},
      {"bytes without comma", VALID_START + "\"a\"=hex:0102\n"},
      {"trailing comma", VALID_START + "\"a\"=hex:01,\n"},
      {"space in a hex list", VALID_START + "\"a\"=hex:01, 02\n"},
      {"continuation at the end", VALID_START + "\"a\"=hex:01,\\"},
      {"unterminated string", VALID_START + "\"a\"=\"abc\n"},
      {"unterminated name", VALID_START + "\"abc=hex:00\n"},
      {"unknown escape", VALID_START + "\"a\"=\"C:\\temp\"\n"},
      {"text after a string", VALID_START + "\"a\"=\"b\" \n"},
      {"space before =", VALID_START + "\"a\" =hex:00\n"},
      {"short dword", VALID_START + "\"a\"=dword:1234567\n"},
      {"type not a number", VALID_START + "\"a\"=hex(z):00\n"},
      {"type beyond 32 bits", VALID_START + "\"a\"=hex(100000000):00\n"},
      {"unknown value kind", VALID_START + "\"a\"=str:abc\n"},
      {"value deletion", VALID_START + "\"a\"=-\n"},
      {"key deletion", VALID_START + "[-HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\n"},
      {"section outside SOFTWARE", VALID_START + "[HKEY_CURRENT_USER\\Environment]\n"},
      {"other root", VALID_START + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane]\n"},
      {"unclosed section", VALID_START + "[HKEY_CURRENT_USER\\SOFTWARE\\X\n"},
      {"empty key name", VALID_START + "[HKEY_CURRENT_USER\\SOFTWARE\\\\X]\n"},
      {"value before any section", "REGEDIT4\n\"a\"=hex:00\n" + VALID_START.substr(9)},
      {"NUL in a name", VALID_START + "\"a\0b\"=hex:00\n"s},
      {"NUL in a string", VALID_START + "\"a\"=\"x\0y\"\n"s},
      {"CR inside a line", VALID_START + "\"a\"=\"x\ry\"\n"},
      {"value beyond the size limit", VALID_START + OversizedValueLine()},
      {"file beyond the size limit", PaddedSettingsText(REGISTRY_MAX_FILE_SIZE + 1)},
  };
}

TEST_F(RegistryTest, DamagedFileReadsAsAbsentAndRefusesValues) {
  for (const DamageCase& c : DamageCases()) {
    WriteFile(c.text);
    EXPECT_FALSE(RegistryKeyExists(SETTING_KEY)) << c.label;
    EXPECT_FALSE(Query(SETTING_KEY, "Language")) << c.label;
    EXPECT_FALSE(Set(SETTING_KEY, "Language", REG_BINARY, "\x02\0\0\0"s)) << c.label;
    // SOFTWARE exists without any file, so this refusal comes from the damage and not from a
    // missing key.
    EXPECT_FALSE(Set("SOFTWARE", "Language", REG_BINARY, "\x02\0\0\0"s)) << c.label;
    // Creating a key that would need a key of the damaged file fails as well,
    // and so does not count as the first creation.
    EXPECT_FALSE(RegistryCreateKey("SOFTWARE\\Quorvane\\Velmora")) << c.label;
    EXPECT_EQ(ReadWholeFile(SettingsFilePath()), c.text) << c.label;
    EXPECT_TRUE(DamagedFiles().empty()) << c.label;
  }
}

TEST_F(RegistryTest, FirstKeyCreationKeepsTheDamagedFileAsideAndStartsAfresh) {
  for (const DamageCase& c : DamageCases()) {
    WriteFile(c.text);
    // Works where the deeper key above fails, since the parent here is SOFTWARE itself, which
    // needs nothing from the damaged file.
    ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane")) << c.label;
    std::vector<std::string> aside = DamagedFiles();
    ASSERT_EQ(aside.size(), 1u) << c.label;
    EXPECT_EQ(ReadWholeFile(aside[0]), c.text) << c.label;
    // The new file starts with the created key alone; nothing is carried over from the damaged
    // one, even where parts of it were readable.
    EXPECT_EQ(ReadWholeFile(SettingsFilePath()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\n") << c.label;
    // Cleared away so that the next case again finds exactly one file set aside.
    std::filesystem::remove(aside[0]);
  }
}

TEST_F(RegistryTest, DamagedFilesSetAsideNeverReplaceOneAnother) {
  // The added line is no section, value or comment, which makes the file damaged, and its wording
  // tells the two files apart afterwards.
  const std::string first = VALID_START + "first damage\n";
  const std::string second = VALID_START + "second damage\n";
  WriteFile(first);
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  WriteFile(second);
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));

  std::vector<std::string> contents;
  for (const std::string& path : DamagedFiles()) {
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("registry.reg.damaged-2")) << path;
    contents.push_back(*ReadWholeFile(path));
  }
  // Directories are listed in no fixed order; sorted, the text with "first" comes before the one
  // with "second".
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

// Every call reads the file, so an oversized one is told of once, not at
// every reading.
TEST_F(RegistryTest, FileBeyondTheSizeLimitIsDamagedAndToldOfOnce) {
  // Exactly at the limit the file still reads, so the single byte added below is what makes it
  // damaged.
  WriteFile(PaddedSettingsText(REGISTRY_MAX_FILE_SIZE));
  ASSERT_TRUE(Query(SETTING_KEY, "Language"));
  EXPECT_EQ(Query(SETTING_KEY, "Language")->data, "\x01\0\0\0"s);

  WriteFile(PaddedSettingsText(REGISTRY_MAX_FILE_SIZE + 1));
  // Capturing has to start before the first reading of the oversized file, as that is the one that
  // reports it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Query(SETTING_KEY, "Language"));
  EXPECT_FALSE(RegistryKeyExists(SETTING_KEY));
  EXPECT_FALSE(Query(SETTING_KEY, "Language"));
  const std::string told = testing::internal::GetCapturedStderr();
  // Three readings, one line end: the message came once.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find(SettingsFilePath() + " is larger than 1048576 bytes"), std::string::npos) << told;
}

TEST_F(RegistryTest, UnparsableFileIsToldOfOnce) {
  WriteFile("\x93\x1f random bytes \xff\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RegistryKeyExists(SETTING_KEY));
  EXPECT_FALSE(Query(SETTING_KEY, "Language"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find(SettingsFilePath() + " cannot be read as settings"), std::string::npos) << told;
}

// Whatever the calls accept must read back: a file they let grow beyond the
// limit would be damaged at the next reading.
TEST_F(RegistryTest, ChangesThatWouldPassTheFileSizeLimitAreRefused) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  const std::string largest(REGISTRY_MAX_VALUE_SIZE, '\x5a');
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "first", REG_BINARY, largest));
  std::string before = *ReadWholeFile(SettingsFilePath());
  // As hex each byte takes at least three characters, and two values of the largest size do not
  // fit into one file. The refusal must leave the first one in place.
  EXPECT_FALSE(Set("SOFTWARE\\Quorvane", "second", REG_BINARY, largest));
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before);

  // A string line takes its text and 12 bytes ("filler"="...", line end):
  // this one leaves 10 bytes of room, too few for a key's section line.
  const size_t room = REGISTRY_MAX_FILE_SIZE - before.size();
  // The line takes room - 22 + 12 = room - 10 bytes, as the NUL is not written out. The text must
  // itself stay within REGISTRY_MAX_VALUE_SIZE, which matters if either limit is changed.
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "filler", REG_SZ, std::string(room - 22, 'f') + '\0'));
  before = *ReadWholeFile(SettingsFilePath());
  // Confirms the sum before the test builds on it; with more room left, the key creation below
  // could rightly succeed.
  ASSERT_EQ(before.size(), REGISTRY_MAX_FILE_SIZE - 10);
  EXPECT_FALSE(RegistryCreateKey("SOFTWARE\\Quorvane\\More"));
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane\\More"));
  EXPECT_EQ(ReadWholeFile(SettingsFilePath()), before);
  EXPECT_EQ(Query("SOFTWARE\\Quorvane", "first")->data, largest);
  EXPECT_TRUE(DamagedFiles().empty());
}

TEST_F(RegistryTest, FileThatCannotBeReadIsNeitherUsedNorReplaced) {
  // A directory in the file's place cannot be read as a file even by root, whom permission bits
  // would not stop.
  std::filesystem::create_directories(SettingsFilePath() + "/inside");
  EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Quorvane"));
  // Unlike a damaged file, one that cannot be read is not set aside to start afresh, so the first
  // key creation fails too.
  EXPECT_FALSE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  EXPECT_FALSE(Set("SOFTWARE", "v", REG_BINARY, "x"));
  EXPECT_TRUE(std::filesystem::is_directory(SettingsFilePath() + "/inside"));
  EXPECT_TRUE(DamagedFiles().empty());
}

// A settings file kept with the user's dotfiles and linked into place stays
// linked: the file the link names takes every change. Made by the first
// change, it is private; made private or not by its owner, it keeps that mode.
TEST_F(RegistryTest, LinkedSettingsFileStaysALinkAndKeepsItsMode) {
  const std::string kept = configHome_ + "/dotfiles/velmora.reg";
  std::filesystem::create_directories(configHome_ + "/dotfiles");
  std::filesystem::create_directories(SettingsFolder());
  // The target is relative to the settings folder, so it leads to the dotfiles folder beside it.
  // The link dangles at first: the first change has to create the file it names, not replace the
  // link.
  std::filesystem::create_symlink("../dotfiles/velmora.reg", SettingsFilePath());
  const auto modeOfKept = [&] { return std::filesystem::status(kept).permissions(); };

  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFilePath()));
  EXPECT_EQ(modeOfKept(), std::filesystem::perms(0600));

  // Differs from the 0600 a new file gets, so a rewrite that made the file anew with the default
  // mode would show.
  std::filesystem::permissions(kept, std::filesystem::perms(0640));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "Language", REG_DWORD, "\x01\0\0\0"s));
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFilePath()));
  EXPECT_EQ(modeOfKept(), std::filesystem::perms(0640));
  EXPECT_EQ(Query("SOFTWARE\\Quorvane", "Language")->data, "\x01\0\0\0"s);
  // Reads the kept file by its own path, to see that the change went there.
  EXPECT_NE(ReadWholeFile(kept)->find("\"Language\"=dword:00000001"), std::string::npos);
}

// ---- crashes and concurrent writers

TEST_F(RegistryTest, WriterKilledAtAnyMomentLeavesAWholeFile) {
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "Anchor", REG_SZ, "kept\0"s));
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "Counter", REG_BINARY, RoundData(0)));
  // A fixed seed gives the same delays on each run, though where in a write the kill lands still
  // depends on scheduling.
  std::mt19937 random(20240611);
  // In microseconds, up to 40 ms: a kill may come before the child's first write or after many of
  // them.
  std::uniform_int_distribution<useconds_t> delay(0, 40000);

  const int rounds = KillTrials(25);
  for (int round = 1; round <= rounds; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops until it is killed, so it does not go on into the rest of the test.
      // Starting at round * 1000000 keeps the numbers of different children apart.
      for (uint64_t i = round * 1000000ull;; ++i) Set("SOFTWARE\\Quorvane", "Counter", REG_BINARY, RoundData(i));
    }
    usleep(delay(random));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so that nothing writes during the checks below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto counter = Query("SOFTWARE\\Quorvane", "Counter");
    ASSERT_TRUE(counter) << "round " << round;
    // The number itself is not checked, as a child killed early leaves the value of an earlier
    // round. What counts is that it is one whole write.
    EXPECT_TRUE(IsRoundData(counter->data)) << "round " << round;
    // No child touches Anchor, so it shows that the rest of the file survives an interrupted
    // rewrite.
    auto anchor = Query("SOFTWARE\\Quorvane", "Anchor");
    ASSERT_TRUE(anchor) << "round " << round;
    EXPECT_EQ(anchor->data, "kept\0"s);
  }
  EXPECT_TRUE(DamagedFiles().empty());
  // Neither a lock nor a temporary file left by a killed writer stands in the way.
  ASSERT_TRUE(Set("SOFTWARE\\Quorvane", "Counter", REG_BINARY, RoundData(7)));
  EXPECT_EQ(Query("SOFTWARE\\Quorvane", "Counter")->data, RoundData(7));
}

// Each write replaces the file as a whole, so two writers that read the same state would drop one
// another's values unless reading and writing are one step. All 4 * 40 = 160 values must be there
// in the end.
TEST_F(RegistryTest, ConcurrentWritersLoseNoneOfEachOthersValues) {
  constexpr int WRITERS = 4;
  constexpr int VALUES_EACH = 40;
  ASSERT_TRUE(RegistryCreateKey("SOFTWARE\\Quorvane"));
  std::vector<pid_t> children;
  for (int writer = 0; writer < WRITERS; ++writer) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool allStored = true;
      for (int i = 0; i < VALUES_EACH; ++i) {
        std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
        // Set stands before the && so that it still runs after an earlier failure.
        allStored = Set("SOFTWARE\\Quorvane", name, REG_BINARY, "data of " + name) && allStored;
      }
      // Leaves without the cleanup and the buffered output the child inherited from the test
      // program, which belong to the parent. The exit status is how the parent learns of a refused
      // write.
      _exit(allStored ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Checked once all children have ended, so a value missing here was lost and not merely late.
  for (int writer = 0; writer < WRITERS; ++writer) {
    for (int i = 0; i < VALUES_EACH; ++i) {
      std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
      auto value = Query("SOFTWARE\\Quorvane", name.c_str());
      ASSERT_TRUE(value) << name;
      EXPECT_EQ(value->data, "data of " + name);
    }
  }
}

}  // namespace
