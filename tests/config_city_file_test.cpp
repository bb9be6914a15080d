/*
 * Runs the city list through loading, adding and removing, and compares both the bytes left on
 * disk and the global cityList in memory with the records expected. CityFileTest gives a test its
 * own settings and paths for an English and a Russian file; uiTextTable.languageOffset decides
 * which of the two is used. A typical test writes a file with the builders from city_file_bytes.h,
 * loads it, changes it and loads it again, since file and memory must agree. cityList outlives
 * each test, so a test loads or sets it before relying on what it holds.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/city_file.h"
#include "tests/city_file_bytes.h"
#include "tests/config_home_fixture.h"
#include "tests/kill_trials.h"

namespace {

// Record 2 is "place2" at 2, -4 in zone 3. Larger counts run far past 90 degrees, and the tests
// expect such records to load all the same: a reading does not check coordinates.
std::vector<TestRecord> NumberedRecords(int count) {
  std::vector<TestRecord> records;
  for (int i = 0; i < count; ++i) records.push_back({"place" + std::to_string(i), 1.0f * i, -2.0f * i, 3, 0.0f});
  return records;
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns a string.
std::string Windows1252(const char* utf8) {
  std::string text;
  EXPECT_TRUE(Utf8ToCodePage(WINDOWS_1252, utf8, &text)) << utf8;
  return text;
}

std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (int i = 0; i < cityList.count; ++i) names.push_back(cityList.entries[i].name);
  return names;
}

// Settings in a folder of the test's own, both city file paths naming the
// user's own copies there (which changes write in place), and English texts
// unless a test switches to Russian.
class CityFileTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    // Saved before the first assertion: when SetUp fails, GoogleTest skips the test body but still
    // runs TearDown, which writes this value back to the global table.
    keptLanguageOffset_ = uiTextTable.languageOffset;
    uiTextTable.languageOffset = UI_TEXT_ENGLISH;
    ASSERT_TRUE(EnsureSettingsKey());
    englishPath_ = configHome_ + "/data/velmora/town_en";
    russianPath_ = configHome_ + "/data/velmora/town_ru";
    std::filesystem::create_directories(configHome_ + "/data/velmora");
    StorePath(CITY_FILE_ENGLISH_SETTING, englishPath_);
    StorePath(CITY_FILE_RUSSIAN_SETTING, russianPath_);
  }

  void TearDown() override {
    uiTextTable.languageOffset = keptLanguageOffset_;
    ConfigHomeTest::TearDown();
  }

  // An assertion that fails in here leaves only this function; the test that called it is marked
  // as failed but goes on.
  static void StorePath(const char* valueName, const std::string& path) {
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, valueName, path.c_str(), path.size()));
  }

  // A missing file reads as a text that equals none of the expected contents, so a comparison
  // fails and shows why.
  std::string EnglishFile() const { return ReadWholeFile(englishPath_).value_or("<missing>"); }

  std::string englishPath_;
  std::string russianPath_;

 private:
  int keptLanguageOffset_ = UI_TEXT_RUSSIAN;
};

TEST_F(CityFileTest, LoadKeepsEveryFieldAndTheNameBytesInFileOrder) {
  // The ü is a single byte above 127, and the second record has negative values in every number,
  // so a lost sign or a changed name byte would show.
  const std::vector<TestRecord> records = {
      {Windows1252("Zürich"), 47.37f, 8.55f, 1, 0.0f},
      {"Anchorage", 61.2f, -149.9f, -9, -30.0f},
  };
  WriteFile(englishPath_, FileBytes(2, records));
  // Beyond the end of a list of two on purpose: the stored position is loaded as it stands, not
  // fitted to the list.
  const int32_t storedIndex = 7;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, CURRENT_CITY_ENGLISH_SETTING, &storedIndex, sizeof storedIndex));

  ASSERT_TRUE(LoadCityList());
  ASSERT_EQ(cityList.count, 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cityList.entries[i].name, records[i].name);
    // Exact comparison is right here, since the file holds the float's own bits and nothing is
    // rounded on the way.
    EXPECT_EQ(cityList.entries[i].latitude, records[i].latitude);
    EXPECT_EQ(cityList.entries[i].longitude, records[i].longitude);
    EXPECT_EQ(cityList.entries[i].zoneHours, records[i].zoneHours);
    EXPECT_EQ(cityList.entries[i].auxValue, records[i].auxValue);
  }
  EXPECT_EQ(currentCityIndex.english, 7);
  EXPECT_EQ(currentCityIndex.russian, -1) << "an absent position is -1";
}

TEST_F(CityFileTest, NoPathNoFileOrAZeroCountGiveAnEmptyListSilently) {
  struct Case {
    const char* label;
    bool storePath;
    const char* fileBytes;  // null: no file
  };
  const Case cases[] = {
      {"no path setting", false, nullptr},
      {"file missing", true, nullptr},
      {"count of 0", true, "\0\0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(englishPath_);
    if (!c.storePath) StorePath(CITY_FILE_ENGLISH_SETTING, "");
    // The length is given because both bytes are NUL, and a string built from the pointer alone
    // would be empty.
    if (c.fileBytes != nullptr) WriteFile(englishPath_, std::string(c.fileBytes, 2));
    // Leftovers from an earlier list: loading must reset the count and also clear an entry that
    // lies beyond the new one.
    cityList.count = 3;
    cityList.entries[0].name = "left over";

    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadCityList());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cityList.count, 0);
    EXPECT_EQ(cityList.entries[0].name, "");
    // Puts back the path that the first case emptied, so that the next case reaches the file.
    StorePath(CITY_FILE_ENGLISH_SETTING, englishPath_);
  }
}

// A list that came with an installation is never written, wherever it
// lies: a package's, one in the install folder that setup replaces on an
// update (and where a standard user may not write), one the settings name
// elsewhere, or one found without the settings. The first change makes the
// user's copy, which the settings name from then on, and later changes go
// there; the copy is the list even when the settings name another again.
TEST_F(CityFileTest, ChangesToAnInstalledListGoToTheUsersCopy) {
  struct Case {
    const char* label;
    std::string installed;  // where the list lies
    std::string stored;     // what the settings name
  };
  const std::string system = configHome_ + "/system/velmora/town_en";
  const std::string installFolder = configHome_ + "/data/Velmora 3D/town_en";
  const std::string elsewhere = configHome_ + "/Program Files/Velmora 3D/town_en";
  // The third row names a file that does not exist, which sends the search on to the install
  // folder; the first row gets to the system's folder with an empty setting.
  const Case cases[] = {
      {"a package's, found without the settings", system, ""},
      {"the default install folder's, named", installFolder, installFolder},
      {"the default install folder's, found without the settings", installFolder, "/gone/town_en"},
      {"another install folder's, named", elsewhere, elsewhere},
  };
  const std::vector<TestRecord> shipped = NumberedRecords(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Takes away the user's copy made by the previous case, which would otherwise be loaded in
    // place of the list under test.
    std::filesystem::remove_all(configHome_ + "/data");
    std::filesystem::remove_all(configHome_ + "/system");
    std::filesystem::create_directories(std::filesystem::path(c.installed).parent_path());
    WriteFile(c.installed, FileBytes(2, shipped));
    StorePath(CITY_FILE_ENGLISH_SETTING, c.stored);
    ASSERT_TRUE(LoadCityList());
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"place0", "place1"}));

    ASSERT_TRUE(AppendCityRecord("Home", 1.0, 2.0));
    ASSERT_TRUE(RemoveCityRecord("place0"));
    EXPECT_EQ(ReadWholeFile(c.installed), FileBytes(2, shipped)) << "the installed list is untouched";
    // The copy starts as place0 and place1, gains Home and loses place0, which leaves two records.
    // Both changes land in the same copy.
    EXPECT_EQ(ReadWholeFile(englishPath_), FileBytes(2, {shipped[1], {"Home", 1.0f, 2.0f, 0, 0.0f}}));
    char stored[400] = {};
    ASSERT_TRUE(ReadSettingString(SETTINGS_SUBKEY, CITY_FILE_ENGLISH_SETTING, stored, sizeof stored));
    EXPECT_EQ(std::string(stored), englishPath_);
    // Names the installed list again, as setup might; the reading must still give the copy with
    // its changes.
    StorePath(CITY_FILE_ENGLISH_SETTING, c.installed);
    ASSERT_TRUE(LoadCityList());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"place1", "Home"}));
  }
}

TEST_F(CityFileTest, LoadFailsAndKeepsTheListWhenTheSettingsKeyCannotBeMade) {
  // A plain file where the configuration folder should be keeps the settings key from being
  // created, whatever rights the test runs with.
  WriteFile(configHome_ + "/not_a_folder", "");
  setenv("XDG_CONFIG_HOME", (configHome_ + "/not_a_folder").c_str(), 1);
  // Marks the list so that a failed load which emptied or changed it would be noticed.
  cityList.count = 1;
  cityList.entries[0].name = "kept";
  EXPECT_FALSE(LoadCityList());
  EXPECT_EQ(cityList.count, 1);
  EXPECT_EQ(cityList.entries[0].name, "kept");
}

TEST_F(CityFileTest, AddingWithoutAFileCreatesOneThatLoadsAsOneRecord) {
  ASSERT_TRUE(LoadCityList());
  ASSERT_TRUE(AppendCityRecord("Home", 55.5, 37.25));
  // Adding takes only a name and coordinates; the zone and auxValue are written as zero.
  EXPECT_EQ(EnglishFile(), FileBytes(1, {{"Home", 55.5f, 37.25f, 0, 0.0f}}));
  ASSERT_TRUE(LoadCityList());
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Home"});
}

TEST_F(CityFileTest, AddedCoordinatesAreTheNearestFloatsInFileAndList) {
  const double latitude = 55.123456789012;
  const double longitude = -37.987654321098;
  // Makes sure the sample really loses digits as a float. With a value that a float holds exactly,
  // the test could not tell rounded from unrounded.
  ASSERT_NE(static_cast<double>(static_cast<float>(latitude)), latitude);
  ASSERT_TRUE(LoadCityList());
  ASSERT_TRUE(AppendCityRecord("Dacha", latitude, longitude));
  ASSERT_EQ(cityList.count, 1);
  // Checked before any reload: the list in memory must already hold the rounded value, or a place
  // would shift slightly the next time the list is read.
  EXPECT_EQ(cityList.entries[0].latitude, static_cast<float>(latitude));
  EXPECT_EQ(cityList.entries[0].longitude, static_cast<float>(longitude));
  EXPECT_EQ(EnglishFile(),
            FileBytes(1, {{"Dacha", static_cast<float>(latitude), static_cast<float>(longitude), 0, 0}}));

  ASSERT_TRUE(LoadCityList());
  EXPECT_EQ(cityList.entries[0].latitude, static_cast<float>(latitude));
  EXPECT_EQ(cityList.entries[0].longitude, static_cast<float>(longitude));
}

TEST_F(CityFileTest, AddingCutsANameToWhatTheReaderKeeps) {
  ASSERT_TRUE(LoadCityList());
  const std::string longName(260, 'n');
  testing::internal::CaptureStderr();
  // A name that is too long is shortened and still added, so the call succeeds and only the note
  // tells of the cut.
  ASSERT_TRUE(AppendCityRecord(longName.c_str(), 1.0, 2.0));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "the cut is reported";
  EXPECT_EQ(EnglishFile(), FileBytes(1, {{longName.substr(0, CITY_NAME_MAX_BYTES), 1.0f, 2.0f, 0, 0.0f}}));
  EXPECT_EQ(cityList.entries[0].name, longName.substr(0, CITY_NAME_MAX_BYTES));
}

// No list, and no folder for the user's copy.
TEST_F(CityFileTest, AddAndRemoveFailWithoutAUsableFile) {
  // With a file in the way, the folder for the user's copy cannot be created, so there is nowhere
  // to write a new list.
  std::filesystem::remove_all(configHome_ + "/data");
  WriteFile(configHome_ + "/data", "a file where the user's data folder must be");
  StorePath(CITY_FILE_ENGLISH_SETTING, configHome_ + "/no/such/folder/town_en");
  ASSERT_TRUE(LoadCityList());
  EXPECT_FALSE(AppendCityRecord("Home", 1.0, 2.0));
  EXPECT_EQ(cityList.count, 0);
  // Without a usable file removal fails, whereas a name that is merely not in the list counts as
  // success, as the test of equal names shows.
  EXPECT_FALSE(RemoveCityRecord("Home"));
}

TEST_F(CityFileTest, DeletingTheOnlyRecordLeavesACountOfZero) {
  WriteFile(englishPath_, FileBytes(1, {{"Solo", 1.0f, 2.0f, 4, 0.0f}}));
  ASSERT_TRUE(LoadCityList());
  ASSERT_TRUE(RemoveCityRecord("Solo"));
  // The file stays, as two zero bytes, and the list loads as empty from then on.
  EXPECT_EQ(EnglishFile(), CountBytes(0));
  EXPECT_EQ(cityList.count, 0);
}

TEST_F(CityFileTest, DeleteIgnoresCaseAndTakesTheFirstOfEqualNames) {
  // The two Springfields differ in spelling and coordinates, so the file shows which of them was
  // taken.
  const TestRecord first = {"Springfield", 39.8f, -89.6f, -6, 0.0f};
  const TestRecord other = {"Dayton", 39.7f, -84.2f, -5, 0.0f};
  const TestRecord second = {"SPRINGFIELD", 37.2f, -93.3f, -6, 0.0f};
  const TestRecord last = {"Toledo", 41.6f, -83.5f, -5, 0.0f};
  WriteFile(englishPath_, FileBytes(4, {first, other, second, last}));
  ASSERT_TRUE(LoadCityList());

  ASSERT_TRUE(RemoveCityRecord("springfield"));
  EXPECT_EQ(EnglishFile(), FileBytes(3, {other, second, last}));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Dayton", "SPRINGFIELD", "Toledo"}));
  EXPECT_EQ(cityList.entries[1].latitude, 37.2f) << "later entries move down with their coordinates";

  ASSERT_TRUE(RemoveCityRecord("Springfield"));
  EXPECT_EQ(EnglishFile(), FileBytes(2, {other, last}));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Dayton", "Toledo"}));

  // Only whole names match: a name short of its last letter removes nothing and leaves the file as
  // it was.
  ASSERT_TRUE(RemoveCityRecord("Springfiel")) << "no match is no failure";
  EXPECT_EQ(EnglishFile(), FileBytes(2, {other, last}));
  EXPECT_EQ(cityList.count, 2);
}

// The old file stays whole until the new one takes its name: a reader that
// opened it before the removal still sees every place.
TEST_F(CityFileTest, DeleteReplacesTheFileInsteadOfRewritingItInPlace) {
  const std::string original = FileBytes(2, {{"Keep", 1.0f, 1.0f, 0, 0.0f}, {"Drop", 2.0f, 2.0f, 0, 0.0f}});
  WriteFile(englishPath_, original);
  // A replacement is a new file with permissions of its own, so the old ones have to be carried
  // over; 0600 would show it if they were not.
  std::filesystem::permissions(englishPath_, std::filesystem::perms(0600));
  ASSERT_TRUE(LoadCityList());
  // An open descriptor stays with the old file even after another takes over its name, so it shows
  // whether the old bytes were touched.
  const int before = open(englishPath_.c_str(), O_RDONLY);
  ASSERT_GE(before, 0);

  ASSERT_TRUE(RemoveCityRecord("drop"));
  // One byte more than the file had, so that a read would come back longer if anything had been
  // appended to the old file.
  std::string oldContent(original.size() + 1, '\0');
  const ssize_t got = pread(before, oldContent.data(), oldContent.size(), 0);
  close(before);
  ASSERT_EQ(got, static_cast<ssize_t>(original.size()));
  oldContent.resize(original.size());
  EXPECT_EQ(oldContent, original);
  EXPECT_EQ(EnglishFile(), FileBytes(1, {{"Keep", 1.0f, 1.0f, 0, 0.0f}}));

  std::vector<std::string> folder;
  for (const auto& entry : std::filesystem::directory_iterator(configHome_ + "/data/velmora")) {
    // The prefix also catches a temporary file named after the list, while other files in the
    // folder do not matter.
    if (entry.path().filename().string().starts_with("town_en")) folder.push_back(entry.path().filename());
  }
  EXPECT_EQ(folder, std::vector<std::string>{"town_en"}) << "no temporary file is left behind";
  EXPECT_EQ(std::filesystem::status(englishPath_).permissions(), std::filesystem::perms(0600));
}

// A new place goes right after the last whole counted record, where a reading
// looks for it, and the count numbers the places the file then holds. What lay
// beyond is no place a reading shows, and is dropped rather than left to run
// into the new record.
TEST_F(CityFileTest, AddingPutsThePlaceAfterTheWholeCountedRecords) {
  const std::string one = RecordBytes({"One", 1.0f, 1.0f, 0, 0.0f});
  const std::string two = RecordBytes({"Two", 2.0f, 2.0f, 0, 0.0f});
  struct Case {
    const char* label;
    std::string bytes;
    std::string wholeRecords;
    std::vector<std::string> names;
    bool endsEarly;  // fewer whole records than counted, which is noted
  };
  // A whole "Thr" record has 18 bytes; its first 16 keep the 14 fixed ones and "Th", so the name
  // never ends. Nine bytes stop inside the fixed fields. In the first row the count is right and
  // the extra record lies beyond it, so no note is expected.
  const Case cases[] = {
      {"a record a killed writer left uncounted", CountBytes(1) + one + RecordBytes({"Orphan", 9.0f, 9.0f, 0, 0.0f}),
       one, {"One"}, false},
      {"fewer records than counted", CountBytes(3) + one + two, one + two, {"One", "Two"}, true},
      {"cut inside the fixed fields", CountBytes(3) + one + two + std::string(9, '\1'), one + two, {"One", "Two"},
       true},
      {"last name without terminator", CountBytes(3) + one + two + RecordBytes({"Thr", 3, 3, 0, 0}).substr(0, 16),
       one + two, {"One", "Two"}, true},
      {"found by the fuzzer: a count of 3 and one stray byte", std::string("\x03\x00\x9d", 3), "", {}, true},
  };
  const TestRecord added = {"Added", 2.0f, 3.0f, 0, 0.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(englishPath_, c.bytes);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadCityList());
    // The note given on loading is set aside here, so that what is captured next comes from the
    // addition alone.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(ListNames(), c.names);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(AppendCityRecord("Added", 2.0, 3.0));
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(note.find(englishPath_) != std::string::npos, c.endsEarly) << note;
    std::vector<std::string> withAdded = c.names;
    withAdded.push_back("Added");
    EXPECT_EQ(ListNames(), withAdded);
    // The count is worked out from the whole records, not from the old count: 3 counted with 2
    // whole gives 3 again after the addition, and the orphan's count of 1 becomes 2.
    EXPECT_EQ(EnglishFile(),
              CountBytes(static_cast<int16_t>(c.names.size() + 1)) + c.wholeRecords + RecordBytes(added));
    ASSERT_TRUE(LoadCityList());
    EXPECT_EQ(ListNames(), withAdded) << "a reading finds the list the addition left in memory";
  }
}

// Adding and deleting places in a loop, killed at random moments: the file
// always loads whole with the places it started with. The number of trials
// can be raised with VELMORA_KILL_TRIALS for a longer run.
TEST_F(CityFileTest, WriterKilledAtAnyMomentLeavesAFileThatLoadsWhole) {
  const std::vector<TestRecord> places = NumberedRecords(300);
  WriteFile(englishPath_, FileBytes(300, places));
  const int trials = KillTrials(25);
  // A fixed seed gives the same delays on each run, though where in its work the child is when
  // killed still varies.
  std::mt19937 random(20261215);
  std::uniform_int_distribution<useconds_t> delay(0, 20000);
  for (int trial = 1; trial <= trials; ++trial) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop, so it cannot return into the test framework and run the
    // rest of the tests a second time.
    if (child == 0) {
      LoadCityList();
      for (;;) {
        AppendCityRecord("Transient", 5.0, 6.0);
        RemoveCityRecord("transient");
      }
    }
    // Up to 20 milliseconds; a delay near zero may end the child before it has written anything,
    // which must leave a good file too.
    usleep(delay(random));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been waited for, nothing writes to the file any more, and the checks
    // below read a settled state.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    ASSERT_TRUE(LoadCityList());
    const std::string file = EnglishFile();
    ASSERT_GE(file.size(), 2u) << "trial " << trial;
    // Low byte first, so 2C 01 is 300. The bytes are made unsigned before they are joined, because
    // a negative char would spoil the upper bits.
    const int count = static_cast<int16_t>(static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8);
    ASSERT_EQ(cityList.count, count) << "trial " << trial << ": every counted place loads";
    // The child may have died between adding and removing, so one place more than the original 300
    // is fine, but never fewer.
    ASSERT_GE(count, 300) << "trial " << trial;
    // Additions go to the end and removal takes only the transient place, so the first 300 keep
    // their positions.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(cityList.entries[i].name, places[i].name) << "trial " << trial;
  }
}

TEST_F(CityFileTest, DamagedFilesGiveTheWholeRecordsBeforeTheDamageAndOneNote) {
  const std::string overlongName(250, 'x');
  const std::string twoGood = RecordBytes({"One", 1, 1, 0, 0}) + RecordBytes({"Two", 2, 2, 0, 0});
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> names;
  };
  // Of 1400 counted records only the first CITY_LIST_CAPACITY are kept; the file itself still
  // holds them all.
  std::vector<std::string> firstOfTheLimit;
  for (int i = 0; i < CITY_LIST_CAPACITY; ++i) firstOfTheLimit.push_back("place" + std::to_string(i));
  // A negative count gives an empty list and a note, while a count of 0 is silent. In the last row
  // the name is cut but read to its end, otherwise "After" would not be found where it starts.
  const Case cases[] = {
      {"count beyond the limit", FileBytes(1400, NumberedRecords(1400)), firstOfTheLimit},
      {"fewer records than counted", CountBytes(3) + twoGood, {"One", "Two"}},
      {"cut inside the fixed fields", CountBytes(3) + twoGood + std::string(9, '\1'), {"One", "Two"}},
      {"last name without terminator",
       CountBytes(3) + twoGood + RecordBytes({"Thr", 3, 3, 0, 0}).substr(0, 16),
       {"One", "Two"}},
      {"negative count", CountBytes(-2) + twoGood, {}},
      {"no room for the count", "\1", {}},
      {"overlong name",
       CountBytes(3) + RecordBytes({"One", 1, 1, 0, 0}) + RecordBytes({overlongName, 0, 0, 0, 0}) +
           RecordBytes({"After", 5, 5, 0, 0}),
       {"One", overlongName.substr(0, CITY_NAME_MAX_BYTES), "After"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(englishPath_, c.bytes);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadCityList());
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ListNames(), c.names);
    // Notes are counted by their line ends: damage is reported once, not once for each record that
    // could not be read.
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    EXPECT_NE(note.find(englishPath_), std::string::npos) << note;
    EXPECT_EQ(ReadWholeFile(englishPath_), c.bytes) << "reading never changes the file";
  }
}

TEST_F(CityFileTest, AddingToAFullFileIsRefusedAndChangesNothing) {
  const std::string full = FileBytes(CITY_LIST_CAPACITY, NumberedRecords(CITY_LIST_CAPACITY));
  WriteFile(englishPath_, full);
  ASSERT_TRUE(LoadCityList());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendCityRecord("One more", 1.0, 1.0));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // The refusal comes before any writing, so the file is the same byte for byte and the count does
  // not move.
  EXPECT_EQ(EnglishFile(), full);
  EXPECT_EQ(cityList.count, CITY_LIST_CAPACITY);
}

TEST(CaseFolding, FoldsTheLettersOfTheGivenCodePage) {
  struct Case {
    const CodePage* page;
    std::string first;
    std::string second;
    bool equal;
  };
  // In code page 1252 × and ÷ are D7 and F7, the same 0x20 apart as many letter pairs, so folding
  // by distance alone would wrongly join them. ß has no single-byte capital there, and one letter
  // is never matched with two.
  const Case cases[] = {
      {&WINDOWS_1251, "москва"_cp1251, "Москва"_cp1251, true},
      {&WINDOWS_1251, "ЁЛКИ ЇЖАК ҐАНОК ЎЗЕЛ"_cp1251, "ёлки їжак ґанок ўзел"_cp1251, true},
      {&WINDOWS_1251, "Москва"_cp1251, "Моcква"_cp1251, false},  // a Latin c in the second
      {&WINDOWS_1252, Windows1252("são paulo œ š ž ÿ"), Windows1252("SÃO PAULO Œ Š Ž Ÿ"), true},
      {&WINDOWS_1252, Windows1252("×"), Windows1252("÷"), false},
      {&WINDOWS_1252, Windows1252("straße"), Windows1252("STRASSE"), false},
      // The same two bytes are Ё and ё in one code page, a diaeresis and a
      // cedilla in the other.
      {&WINDOWS_1251, "\xA8", "\xB8", true},
      {&WINDOWS_1252, "\xA8", "\xB8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    EXPECT_EQ(EqualIgnoringCase(*c.page, c.first, c.second), c.equal);
    // The answer must not depend on which name comes first.
    EXPECT_EQ(EqualIgnoringCase(*c.page, c.second, c.first), c.equal);
  }
}

TEST_F(CityFileTest, RussianTextsUseTheRussianFileAndFoldCyrillic) {
  // Set before loading, because the language decides which file the list is read from; TearDown
  // puts the old value back.
  uiTextTable.languageOffset = UI_TEXT_RUSSIAN;
  const TestRecord kazan = {"Казань"_cp1251, 55.8f, 49.1f, 3, 0.0f};
  WriteFile(russianPath_, FileBytes(2, {{"Москва"_cp1251, 55.75f, 37.62f, 3, -30.0f}, kazan}));
  WriteFile(englishPath_, FileBytes(1, {{"London", 51.5f, -0.1f, 0, 0.0f}}));

  ASSERT_TRUE(LoadCityList());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Москва"_cp1251, "Казань"_cp1251}));
  // Given in small letters: the match must fold Cyrillic by code page 1251, which an ASCII
  // comparison would not do.
  ASSERT_TRUE(RemoveCityRecord("москва"_cp1251));
  EXPECT_EQ(ReadWholeFile(russianPath_), FileBytes(1, {kazan}));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Казань"_cp1251});
  // The English list stands next to it and must not change when the Russian one does.
  EXPECT_EQ(EnglishFile(), FileBytes(1, {{"London", 51.5f, -0.1f, 0, 0.0f}}));
}

// The files the installer ships, in a copy of the test's own.
class ShippedCityFileTest : public CityFileTest {
 protected:
  // The tests change the list, so they work on a copy and leave the file in the source tree alone.
  void CopyShipped(const char* fileName, const std::string& path) {
    std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/data/" + fileName, path,
                               std::filesystem::copy_options::overwrite_existing);
  }

  static bool Listed(const std::string& name) {
    const std::vector<std::string> names = ListNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

TEST_F(ShippedCityFileTest, EnglishFileGrowsPastItsCountUpToTheLimit) {
  CopyShipped("town_en", englishPath_);
  const std::string shipped = EnglishFile();
  ASSERT_TRUE(LoadCityList());
  const int shippedCount = cityList.count;
  // Without room for at least one more place the steps below would have nothing to test.
  ASSERT_LT(shippedCount, CITY_LIST_CAPACITY);

  ASSERT_TRUE(AppendCityRecord("Added", -33.5, 151.25));
  // Everything after the two count bytes must stay as shipped, with the new record right behind
  // it.
  EXPECT_EQ(EnglishFile(), CountBytes(static_cast<int16_t>(shippedCount + 1)) + shipped.substr(2) +
                               RecordBytes({"Added", -33.5f, 151.25f, 0, 0.0f}));
  // "Added" already took one place, so the loop starts one later and stops when the list holds
  // exactly CITY_LIST_CAPACITY places.
  for (int i = shippedCount + 1; i < CITY_LIST_CAPACITY; ++i) {
    ASSERT_TRUE(AppendCityRecord(("Added " + std::to_string(i)).c_str(), 1.0, 2.0)) << i;
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendCityRecord("One too many", 1.0, 2.0));
  testing::internal::GetCapturedStderr();

  // Taken after the refused addition, so the reload also proves that the refusal left file and
  // memory in step.
  const std::vector<std::string> beforeReload = ListNames();
  ASSERT_TRUE(LoadCityList());
  EXPECT_EQ(cityList.count, CITY_LIST_CAPACITY);
  EXPECT_EQ(ListNames(), beforeReload);
  // Positions count from 0, so the first added place sits at the index equal to the shipped count.
  EXPECT_EQ(cityList.entries[shippedCount].name, "Added");
  EXPECT_EQ(cityList.entries[shippedCount].zoneHours, 0);
  EXPECT_EQ(cityList.entries[shippedCount].auxValue, 0.0f);
}

TEST_F(ShippedCityFileTest, BothFilesLoadWholeAndHoldEveryTimeZoneCity) {
  // These names must match the file byte for byte, including endings such as "(s)"; Listed does
  // not ignore case.
  const char* const englishNames[] = {"Honolulu",  "Barrow (s)",   "Los Angeles Ap (s)",
                                      "Williston", "Chicago Co",   "New York",
                                      "Caracas",   "Buenos Aires", "London",
                                      "Paris",     "Athens",       "Moscow",
                                      "Samara",    "Ekaterinburg", "Novosibirsk",
                                      "Bangkok",   "Hong Kong",    "Tokyo",
                                      "Canberra",  "Magadan",      "Auckland"};
  const char* const russianNames[] = {
      "Гонолулу"_cp1251, "Барроу"_cp1251,       "Лос Анжелес"_cp1251,  "Чикаго"_cp1251,      "Нью-Йорк"_cp1251,
      "Каракас"_cp1251,  "Буэнос Айрес"_cp1251, "Лондон"_cp1251,       "Париж"_cp1251,       "Киев"_cp1251,
      "Москва"_cp1251,   "Самара"_cp1251,       "Екатеринбург"_cp1251, "Новосибирск"_cp1251, "Красноярск"_cp1251,
      "Иркутск"_cp1251,  "Якутск"_cp1251,       "Владивосток"_cp1251,  "Магадан"_cp1251,     "Оклэнд"_cp1251};
  struct Language {
    const char* fileName;
    int languageOffset;
    int fewest;
    int most;
    std::vector<std::string> timeZoneNames;
  };
  // The counts are ranges, so the lists may gain or lose a few places, while a reading that
  // stopped early would fall below the lower bound.
  const Language languages[] = {
      {"town_en", UI_TEXT_ENGLISH, 1200, 1349, {std::begin(englishNames), std::end(englishNames)}},
      {"town_ru", UI_TEXT_RUSSIAN, 500, 700, {std::begin(russianNames), std::end(russianNames)}},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.fileName);
    uiTextTable.languageOffset = language.languageOffset;
    CopyShipped(language.fileName, language.languageOffset == UI_TEXT_ENGLISH ? englishPath_ : russianPath_);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadCityList());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the shipped file reads without damage";
    EXPECT_GE(cityList.count, language.fewest);
    EXPECT_LE(cityList.count, language.most);
    for (const std::string& name : language.timeZoneNames) EXPECT_TRUE(Listed(name)) << name;
    for (int i = 0; i < cityList.count; ++i) {
      const CityRecord& entry = cityList.entries[i];
      // The index is the message here, since an empty name could not tell which record is meant.
      EXPECT_FALSE(entry.name.empty()) << i;
      EXPECT_LE(std::abs(entry.latitude), 90.0f) << entry.name;
      EXPECT_LE(std::abs(entry.longitude), 180.0f) << entry.name;
      EXPECT_EQ(entry.auxValue, 0.0f) << entry.name;
    }
  }
}

}  // namespace
