#include "installer/extract.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "config_home_fixture.h"
#include "installer/install_folder.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "platform/dialogs/dialog_memory.h"
#include "temporary_home_fixture.h"

namespace {

constexpr ControlTemplate PROGRESS_CONTROLS[] = {
    {PROGRESS_BAR, ControlKind::ProgressBar, {7, 38, 214, 11}, kStyleBorder, ""},
    {PROGRESS_TEXT, ControlKind::Label, {47, 15, 117, 8}, 0, ""},
};
constexpr DialogTemplate PROGRESS_DIALOG = {
    .id = 130, .rect = {0, 0, 228, 65}, .caption = "Progress", .controls = PROGRESS_CONTROLS};

std::string PayloadName(int index) {
  std::string name;
  LoadInstallerString(PAYLOAD_FIRST_NAME_STRING_ID + index, &name);
  return name;
}

std::string PayloadBytes(int index) {
  const std::span<const unsigned char> bytes = FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID + index);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

unsigned PermissionBits(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::set<std::string> FolderListing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class ExtractPayloadTest : public TemporaryHomeTest {
 protected:
  void SetUp() override {
    TemporaryHomeTest::SetUp();
    BuildInstallerTextTable();
    SelectInstallerTextLanguage(INSTALLER_ENGLISH);
    dialog_ = OpenMemoryDialog(PROGRESS_DIALOG, DialogHandler{}, &script_);
    state_.installFolder = home_ + "/.local/share/Velmora 3D/";
  }
  void TearDown() override {
    CloseMemoryDialog(dialog_);
    TemporaryHomeTest::TearDown();
  }

  std::vector<int> ProgressSteps() const {
    std::vector<int> steps;
    for (const DialogCall& call : MemoryDialogCalls(dialog_)) {
      if (call.function == "SetProgressPosition" && call.controlId == PROGRESS_BAR) steps.push_back(call.number);
    }
    return steps;
  }

  std::string ProgramFolder() const { return home_ + "/.local/bin/"; }

  MemoryDialogScript script_;
  Dialog* dialog_ = nullptr;
  InstallerState state_;
};

// Over an earlier installation: the program and a city file the user edited
// are replaced with the shipped ones (the edited list is kept elsewhere, as
// the next test shows), and nothing but the payload is left.
// The programs are executable, the screen saver in the user's program folder
// with its configuration dialog's program and velmora-idle, which start from
// there, and velmora-wallpaper beside
// the data it draws.
TEST_F(ExtractPayloadTest, WritesEveryFileWhereItBelongsReplacingOldOnes) {
  ASSERT_TRUE(EnsureDirectory(state_.installFolder));
  ASSERT_TRUE(EnsureDirectory(ProgramFolder()));
  WriteFile(ProgramFolder() + "Velmora.scr", "an older program");
  WriteFile(state_.installFolder + "town_en", "an edited city list");
  WriteFile(state_.installFolder + "velmora-wallpaper", "an older program");
  chmod((state_.installFolder + "velmora-wallpaper").c_str(), 0600);

  ASSERT_TRUE(ExtractPayload(dialog_, &state_));

  EXPECT_EQ(state_.screenSaverPath, ProgramFolder() + "Velmora.scr");
  EXPECT_EQ(ReadWholeFile(state_.screenSaverPath), PayloadBytes(0));
  EXPECT_EQ(PermissionBits(state_.screenSaverPath), 0755u);
  EXPECT_EQ(FolderListing(ProgramFolder()), (std::set<std::string>{"Velmora.scr", "velmora-idle", "velmora-config"}));
  for (const int index : {13, 14}) {
    EXPECT_EQ(ReadWholeFile(ProgramFolder() + PayloadName(index)), PayloadBytes(index));
    EXPECT_EQ(PermissionBits(ProgramFolder() + PayloadName(index)), 0755u);
  }
  std::set<std::string> installed;
  for (int i = 1; i < 13; ++i) {
    const std::string path = state_.installFolder + PayloadName(i);
    EXPECT_TRUE(ReadWholeFile(path) == PayloadBytes(i)) << path;
    EXPECT_EQ(PermissionBits(path), PayloadName(i) == "velmora-wallpaper" ? 0755u : 0644u) << path;
    installed.insert(PayloadName(i));
  }
  EXPECT_EQ(FolderListing(state_.installFolder), installed);
  EXPECT_EQ(installed.count("velmora-wallpaper"), 1u);
  // Fifteen files: the bar ends full, not beyond.
  EXPECT_EQ(ProgressSteps(), (std::vector<int>{6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100}));
  EXPECT_TRUE(script_.messageBoxes.empty());
}

// A city list the user changed in the install folder (earlier versions wrote
// the user's places there) is kept as the user's copy before the shipped one
// replaces it, and the settings name the copy; a user's copy that is there
// already is the user's list and stays as it is. A list as shipped is no
// change of the user's.
TEST_F(ExtractPayloadTest, ACityListTheUserChangedBecomesTheUsersCopy) {
  struct Case {
    const char* what;
    std::optional<std::string> installed;  // the install folder's town_en before
    const char* copy;       // the user's copy before; null: none
    const char* copyAfter;  // null: none
  };
  const std::string shipped = PayloadBytes(1);
  const Case cases[] = {
      {"changed in place", "a list with the user's places", nullptr, "a list with the user's places"},
      {"changed, and a copy there", "a list with the user's places", "the user's copy", "the user's copy"},
      {"as shipped", shipped, nullptr, nullptr},
      {"first installation", std::nullopt, nullptr, nullptr},
  };
  const std::string copyPath = home_ + "/.local/share/velmora/town_en";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home_ + "/.local");
    std::filesystem::remove_all(home_ + "/.config");
    ASSERT_TRUE(EnsureSettingsKey());
    ASSERT_TRUE(EnsureDirectory(state_.installFolder));
    if (c.installed) WriteFile(state_.installFolder + "town_en", *c.installed);
    if (c.copy != nullptr) {
      ASSERT_TRUE(EnsureDirectory(home_ + "/.local/share/velmora/"));
      WriteFile(copyPath, c.copy);
    }

    ASSERT_TRUE(ExtractPayload(dialog_, &state_));

    EXPECT_TRUE(ReadWholeFile(state_.installFolder + "town_en") == shipped);
    EXPECT_EQ(ReadWholeFile(copyPath), c.copyAfter != nullptr ? std::optional<std::string>(c.copyAfter) : std::nullopt);
    char stored[400] = {};
    const bool named = ReadSettingString(SETTINGS_SUBKEY, "places00", stored, sizeof stored);
    EXPECT_EQ(named, c.copyAfter != nullptr && c.copy == nullptr);
    if (named) {
      EXPECT_EQ(std::string(stored), copyPath);
    }
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/share/velmora/town_ru"));
  }
}

// Without a place for the user's copy the changed list is left where it is,
// and setup does not end as complete.
TEST_F(ExtractPayloadTest, ACityListTheUserChangedIsNotReplacedWhenItCannotBeKept) {
  ASSERT_TRUE(EnsureDirectory(state_.installFolder));
  WriteFile(state_.installFolder + "town_en", "a list with the user's places");
  WriteFile(home_ + "/.local/share/velmora", "a file where the user's data folder must be");
  EXPECT_FALSE(ExtractPayload(dialog_, &state_));
  EXPECT_EQ(ReadWholeFile(state_.installFolder + "town_en"), "a list with the user's places");
}

TEST_F(ExtractPayloadTest, InstallFolderThatCannotBeMadeStopsBeforeAnyFileSilently) {
  WriteFile(home_ + "/.local", "a file where a folder must be");
  EXPECT_FALSE(ExtractPayload(dialog_, &state_));
  EXPECT_TRUE(script_.messageBoxes.empty());
  EXPECT_TRUE(ProgressSteps().empty());
  EXPECT_EQ(state_.screenSaverPath, "");
}

// The box names the file, not its path, in the installer's language.
TEST_F(ExtractPayloadTest, FileThatCannotBeCreatedIsReportedByName) {
  struct Case {
    InstallerLanguage language;
    std::string blockedFile;  // made a folder, so that no file can take its name
    const char* expectedText;
    std::vector<int> expectedSteps;
  } cases[] = {
      {INSTALLER_ENGLISH, "", "Can't write file Velmora.scr", {}},
      {INSTALLER_RUSSIAN, "", "Невозможно записать файл Velmora.scr", {}},
      {INSTALLER_ENGLISH, "town_ru", "Can't write file town_ru", {6, 13}},
  };
  for (const Case& test : cases) {
    std::filesystem::remove_all(home_ + "/.local");
    ASSERT_TRUE(EnsureDirectory(state_.installFolder));
    if (test.blockedFile.empty()) {
      WriteFile(home_ + "/.local/bin", "a file where the program folder must be");
    } else {
      ASSERT_TRUE(EnsureDirectory(state_.installFolder + test.blockedFile + "/sub/"));
    }
    SelectInstallerTextLanguage(test.language);
    script_.messageBoxes.clear();
    ClearMemoryDialogCalls(dialog_);

    EXPECT_FALSE(ExtractPayload(dialog_, &state_)) << test.expectedText;

    std::string expected;
    Utf8ToCodePage(WINDOWS_1251, test.expectedText, &expected);
    ASSERT_EQ(script_.messageBoxes.size(), 1u) << test.expectedText;
    const MessageBoxRequest& box = script_.messageBoxes[0];
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.caption, "Velmora 3D");
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(ProgressSteps(), test.expectedSteps) << test.expectedText;
  }
  // The files written before the failure stay.
  EXPECT_TRUE(ReadWholeFile(state_.installFolder + "town_en") == PayloadBytes(1));
}

class EnsureDirectoryTest : public TemporaryHomeTest {};

TEST_F(EnsureDirectoryTest, MakesEveryMissingParentOutermostFirst) {
  const std::string folder = home_ + "/a/b c/d/";
  EXPECT_TRUE(EnsureDirectory(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(EnsureDirectory(folder)) << "an existing folder";
  EXPECT_TRUE(EnsureDirectory(home_ + "/a/b c/e")) << "without the trailing '/'";
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/a/b c/e"));

  // Why not, for the installer to say: the outermost folder that failed.
  WriteFile(home_ + "/a/file", "");
  struct Case {
    std::string folder;
    int error;
  };
  const Case refused[] = {
      {home_ + "/a/file/", ENOTDIR},
      {home_ + "/a/file/f/g/", ENOTDIR},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.folder);
    errno = 0;
    EXPECT_FALSE(EnsureDirectory(c.folder));
    EXPECT_EQ(errno, c.error);
  }
}

TEST_F(EnsureDirectoryTest, RefusesAPathLongerThanTheFolderCreationTakes) {
  const std::string prefix = home_ + "/";
  const std::string atLimit = prefix + std::string(MAX_FOLDER_PATH_LENGTH - prefix.size() - 1, 'x') + "/";
  ASSERT_EQ(atLimit.size(), MAX_FOLDER_PATH_LENGTH);
  EXPECT_TRUE(EnsureDirectory(atLimit));

  const std::string overLimit = prefix + std::string(MAX_FOLDER_PATH_LENGTH - prefix.size(), 'y') + "/";
  EXPECT_FALSE(EnsureDirectory(overLimit));
  EXPECT_FALSE(std::filesystem::exists(overLimit));
}

TEST_F(EnsureDirectoryTest, ProgramDirectoryIsMadeInTheHomeFolder) {
  EXPECT_EQ(SystemProgramDirectory(), home_ + "/.local/bin");
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/.local/bin"));
}

}  // namespace
