// Where the programs find the files an installation provides: the settings'
// path, then the user's install folder (said once on stderr), then the
// system's data folders in the order XDG_DATA_DIRS gives them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/installed_files.h"
#include "platform/system/system.h"
#include "tests/config_home_fixture.h"

namespace {

// Names four places where the same file may lie, all below the test's own folder, so that a case
// can fill some of them and see which one is chosen.
class InstalledFilesTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    stored_ = configHome_ + "/stored/town_en";
    user_ = configHome_ + "/data/Velmora 3D/town_en";
    firstSystem_ = configHome_ + "/first/velmora/town_en";
    secondSystem_ = configHome_ + "/second/velmora/town_en";
    // The relative entry must be passed over, and the slash after "first" must not be doubled in
    // the path that comes back, as the expected path has a single one.
    setenv("XDG_DATA_DIRS", (configHome_ + "/first/:relative:" + configHome_ + "/second").c_str(), 1);
  }
  static void Put(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "places";
  }

 public:  // named by member pointers in the cases' table
  // Protected members would not do: a test derived from this class may form such pointers only
  // through its own name, not through the base class that T stands for.
  std::string stored_, user_, firstSystem_, secondSystem_;
};

TEST_F(InstalledFilesTest, TheFirstReadablePlaceWinsAndOnlyTheUserFolderIsSaid) {
  struct Case {
    const char* label;
    std::vector<std::string InstalledFilesTest::*> present;
    std::string InstalledFilesTest::*expected;  // null: none found
    bool told;
  };
  using T = InstalledFilesTest;
  // Order matters, because the note is given once in a process: the row that expects it has to be
  // the first that gets as far as the user's folder.
  const Case cases[] = {
      {"the settings' file", {&T::stored_, &T::user_, &T::firstSystem_}, &T::stored_, false},
      {"the user's install", {&T::user_, &T::firstSystem_}, &T::user_, true},
      {"the first system folder", {&T::firstSystem_, &T::secondSystem_}, &T::firstSystem_, false},
      {"the second system folder", {&T::secondSystem_}, &T::secondSystem_, false},
      {"nowhere", {}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Files from the previous row would otherwise win over the places this row is about.
    for (auto member : {&T::stored_, &T::user_, &T::firstSystem_, &T::secondSystem_}) {
      std::filesystem::remove(this->*member);
    }
    for (auto member : c.present) Put(this->*member);
    testing::internal::CaptureStderr();
    std::string usable;
    const bool found = FindInstalledFile("places00", stored_, &usable);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, c.expected != nullptr);
    // With nothing found, the stored path comes back unchanged.
    EXPECT_EQ(usable, c.expected != nullptr ? this->*c.expected : stored_);
    EXPECT_EQ(told.find("using those in " + configHome_ + "/data/Velmora 3D/") != std::string::npos, c.told)
        << told;
  }
  // Said once in a process: the second case said it.
  Put(user_);
  // An empty stored path leads on to the user's folder too, this time without the note.
  testing::internal::CaptureStderr();
  std::string usable;
  EXPECT_TRUE(FindInstalledFile("places00", "", &usable));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SystemDataFolders, FollowXdgDataDirsAndItsDefault) {
  struct Case {
    const char* value;  // null: unset
    std::vector<std::string> expected;
  };
  // In the last row the trailing slashes go, the relative and the empty entry are dropped, and the
  // root folder gives "/velmora".
  const Case cases[] = {
      {nullptr, {"/usr/local/share/velmora", "/usr/share/velmora"}},
      {"", {"/usr/local/share/velmora", "/usr/share/velmora"}},
      {"/opt/share//:rel/ative::/", {"/opt/share/velmora", "/velmora"}},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr) setenv("XDG_DATA_DIRS", c.value, 1);
    else unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(SystemDataFolders(), c.expected) << (c.value != nullptr ? c.value : "unset");
  }
  // The environment belongs to the process, and this test has no fixture to put it back.
  unsetenv("XDG_DATA_DIRS");
}

}  // namespace
