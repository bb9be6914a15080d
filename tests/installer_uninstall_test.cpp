// setup_velmora --uninstall after an unattended installation, in a home of its
// own: every file setup wrote gone, ~/.xscreensaver as it was, the user's own
// things kept; and the text of ~/.xscreensaver taken back case by case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/xscreensaver_file.h"
#include "tests/config_home_fixture.h"
#include "tests/run_program.h"
#include "tests/temporary_home_fixture.h"
#include "tests/xscreensaver_sample.h"

namespace {

// Goes into the entry the hand-over writes. The tests on the text alone create no file at this
// path.
constexpr char PROGRAM[] = "/home/ann/.local/bin/Velmora.scr";

// Replaces the first match only and returns the text unchanged when there is none, so a caller
// that relies on the change has to check for the match first.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Setup's hand-over and the uninstallation on the text alone: what the
// hand-over remembers, what it writes, what the user does in between, and
// what the uninstallation leaves.
TEST(XScreenSaverRemovalTest, EntryGoesAndTheChoiceBeforeSetupComesBack) {
  // Entries count from 0: maze is 0, Velmora 1, xjack 2 and attraction 3, so "selected: 2" means
  // xjack. The path of our entry differs from PROGRAM, so an entry left by an installation
  // elsewhere has to be recognised as ours too.
  const std::string oursInTheMiddle =
      "programs: \\\n"
      "  maze -root \\n\\\n"
      "  GL: \"Velmora\"  /opt/old/Velmora.scr --root \\n\\\n"
      "  xjack -root \\n\\\n"
      "  attraction -root \\n\n"
      "mode: one\n"
      "selected: 2\n";
  // With our entry gone xjack moves from 2 to 1, which is why the case below expects "selected:
  // 1": the saver is kept, not its number.
  const std::string withoutOurs =
      "programs: \\\n"
      "  maze -root \\n\\\n"
      "  xjack -root \\n\\\n"
      "  attraction -root \\n\n";
  struct Case {
    const char* what;
    std::string before;                  // ~/.xscreensaver before setup
    // An empty {} leaves both pointers null, which the loop reads as no change by the user.
    std::pair<const char*, const char*> userChange;  // made after setup, if any
    std::string expected;
  };
  // Setup turns the sample's mode random and selected 1 into one and 4. A user who then picks 2
  // keeps mode one with 2, and one who only goes back to random keeps the 4 as it stands. In
  // neither case does the remembered 1 come back, since the choice is no longer the one setup
  // made.
  const Case cases[] = {
      {"the settings program's file comes back byte for byte", WRITTEN_BY_SETTINGS, {}, WRITTEN_BY_SETTINGS},
      {"lines setup added go again", "timeout: 0:05:00\nprograms: maze -root \\n\n", {},
       "timeout: 0:05:00\nprograms: maze -root \\n\n"},
      {"an entry of ours from before: gone, the saver after it still selected", oursInTheMiddle, {},
       withoutOurs + "mode: one\nselected: 1\n"},
      {"the user chose another saver since: it stays", WRITTEN_BY_SETTINGS, {"selected:\t4\n", "selected:\t2\n"},
       Replaced(WRITTEN_BY_SETTINGS, "mode:\t\trandom\nselected:\t1\n", "mode:\t\tone\nselected:\t2\n")},
      {"the user went back to random mode: it stays", WRITTEN_BY_SETTINGS, {"mode:\t\tone\n", "mode:\t\trandom\n"},
       Replaced(WRITTEN_BY_SETTINGS, "selected:\t1\n", "selected:\t4\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.before;
    // Has to be read before the hand-over overwrites mode and selected; the removal gets it back
    // as the choice to restore.
    const XScreenSaverSelection remembered = ReadXScreenSaverSelection(text);
    // Holds for the text with an old entry of ours as well: there xjack is selected, so an entry
    // in the list alone does not count as running Velmora.
    ASSERT_FALSE(XScreenSaverRunsVelmora(text));
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, "", PROGRAM, XScreenSaverChoice::SelectVelmora));
    ASSERT_TRUE(XScreenSaverRunsVelmora(text)) << text;
    if (c.userChange.first != nullptr) {
      // Replaced would pass over a missing line in silence, and the case would then test an
      // unchanged file.
      ASSERT_NE(text.find(c.userChange.first), std::string::npos) << text;
      text = Replaced(text, c.userChange.first, c.userChange.second);
    }
    // The result tells the two outcomes apart: SelectionRestored when setup's choice still stood
    // and the remembered one replaced it, Removed when the user had chosen since and only the
    // entry went.
    const XScreenSaverRemoval removal = RemoveVelmoraFromXScreenSaverText(&text, &remembered);
    EXPECT_EQ(removal, c.userChange.first == nullptr ? XScreenSaverRemoval::SelectionRestored
                                                     : XScreenSaverRemoval::Removed);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(RemoveVelmoraFromXScreenSaverText(&text, &remembered), XScreenSaverRemoval::NoEntry);
    EXPECT_EQ(text, c.expected) << "a second removal changes nothing";
  }
}

class UninstallTest : public TemporaryHomeTest {
 protected:
  // Asks for the background and the idle start each time, so that the units, the login entry and
  // both extra programs are there for the uninstallation to find.
  ProcessResult Install(const std::string& folder, const char* language) {
    return RunProgram("setup_velmora",
                      {"--unattended", "--folder", folder, "--language", language, "--wallpaper", "--idle", "10"});
  }
  // Without --language among the extra options, the messages are expected in the language setup
  // ran in.
  ProcessResult Uninstall(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--uninstall"};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram("setup_velmora", args);
  }
  std::string Settings() const { return home_ + "/.config/velmora/registry.reg"; }
  std::string Units() const { return home_ + "/.config/systemd/user/"; }
  std::string DesktopEntry() const { return home_ + "/.local/share/applications/org.quorvane.velmora.desktop"; }
  std::string IdleEntry() const { return home_ + "/.config/autostart/velmora-idle.desktop"; }

  // The city list of the user's own that the settings name in place of the
  // shipped English one.
  void NameUsersPlaces(const std::string& path) {
    // A file stream creates no folders, so the parent comes first. The four leading bytes are
    // given with their length, as a plain C string would end at the first zero byte.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream(path, std::ios::binary) << std::string("\x01\x00\x00\x00", 4) << "my place"; }
    std::string settings = ReadWholeFile(Settings()).value_or("");
    const size_t at = settings.find("\"places00\"=\"");
    // A failure here returns from this helper alone; the calling test goes on.
    ASSERT_NE(at, std::string::npos);
    // Replaces from the key up to the line's end but not the newline, so the lines after it stay
    // as they are.
    settings.replace(at, settings.find('\n', at) - at, "\"places00\"=\"" + path + "\"");
    std::ofstream(Settings(), std::ios::binary) << settings;
  }
};

TEST_F(UninstallTest, TakesBackEverySetupWroteAndKeepsTheUsersOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool placesKept;
  };
  const Case cases[] = {
      {"places kept", {}, true},
      {"places removed", {"--remove-places"}, false},
  };
  const std::string folder = home_ + "/Velmora 3D/";
  // Lies outside the folder installed into. That folder can therefore be required to vanish in
  // both cases, while this one stays or goes with the list.
  const std::string places = home_ + "/.local/share/Velmora 3D/my_places_en";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(home_ + "/.xscreensaver", std::ios::binary) << WRITTEN_BY_SETTINGS; }
    const ProcessResult installed = Install(home_ + "/Velmora 3D", "ru");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    // What others put there since: the menu entry, and a unit the user masked.
    std::filesystem::create_directories(std::filesystem::path(DesktopEntry()).parent_path());
    { std::ofstream(DesktopEntry()) << "[Desktop Entry]\n"; }
    // A symbolic link cannot be created over an existing file, so setup's unit goes first. The
    // link to /dev/null is what masking a unit leaves.
    std::filesystem::remove(Units() + "velmora-wallpaper.service");
    std::filesystem::create_symlink("/dev/null", Units() + "velmora-wallpaper.service");
    NameUsersPlaces(places);
    // Everything that must be gone afterwards. The masked service and the user's list are left
    // out, as they have checks of their own.
    std::vector<std::string> installed_files = {home_ + "/.local/bin/Velmora.scr", home_ + "/.local/bin/velmora-idle",
                                                home_ + "/.local/bin/velmora-config",
                                                IdleEntry(), Settings(), DesktopEntry(),
                                                Units() + "velmora-wallpaper.timer",
                                                Units() + "timers.target.wants/velmora-wallpaper.timer"};
    // The night pictures are not named; the check that the whole folder is gone covers them.
    for (const char* name : {"town_en", "town_ru", "readme.txt", "readme_ru.txt", "license.txt", "velmora-wallpaper",
                             "earth.bmp", "clouds.bmp", "earth_small.bmp", "clouds_small.bmp"}) {
      installed_files.push_back(folder + name);
    }
    for (const std::string& file : installed_files) ASSERT_TRUE(std::filesystem::exists(file)) << file;

    const ProcessResult result = Uninstall(c.options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string& file : installed_files) {
      // Looks at the link itself. Following it would report the link in timers.target.wants as
      // gone as soon as the timer it points to was removed, even if the link were left behind.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.config/velmora"));
    EXPECT_EQ(ReadWholeFile(home_ + "/.xscreensaver"), WRITTEN_BY_SETTINGS);
    EXPECT_EQ(std::filesystem::read_symlink(Units() + "velmora-wallpaper.service"), "/dev/null");
    EXPECT_EQ(std::filesystem::exists(places), c.placesKept);
    EXPECT_EQ(std::filesystem::exists(home_ + "/.local/share/Velmora 3D"), c.placesKept);
    // Said in the language setup ran in, one line for each thing.
    EXPECT_NE(result.out.find("Удалено: " + folder + "earth.bmp\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Оставлен заблокированный вами модуль: " + Units() + "velmora-wallpaper.service\n"),
              std::string::npos)
        << result.out;
    // Both sides are truth values: the line must appear when the list is kept and must be absent
    // when --remove-places took it.
    EXPECT_EQ(result.out.find("Оставлен ваш список мест (его удаляет --remove-places): " + places + "\n") !=
                  std::string::npos,
              c.placesKept)
        << result.out;
    EXPECT_TRUE(result.out.ends_with("Удаление Velmora 3D завершено\n")) << result.out;
    // The mask outlived the uninstallation, as checked above, and is cleared so that the next
    // round starts without it.
    std::filesystem::remove(Units() + "velmora-wallpaper.service");
  }
}

// A copy of the package's entry for velmora-idle that the user put in place
// of setup's is the user's to keep.
TEST_F(UninstallTest, TheUsersOwnEntryForVelmoraIdleStays) {
  ASSERT_EQ(Install(home_ + "/Velmora", "en").status, 0);
  // Differs from the entry setup wrote, which has the program's full path and 10 minutes. The
  // entry stays although the program setup installed goes.
  const std::string own = "[Desktop Entry]\nType=Application\nName=Velmora when idle\nExec=velmora-idle --after 5\n";
  { std::ofstream(IdleEntry()) << own; }
  const ProcessResult result = Uninstall();
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(ReadWholeFile(IdleEntry()), own);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/bin/velmora-idle"));
}

// A city list the user changed where setup put it is the user's too.
TEST_F(UninstallTest, ShippedListChangedInPlaceIsKept) {
  const std::string folder = home_ + "/Velmora/";
  ASSERT_EQ(Install(folder, "en").status, 0);
  { std::ofstream(folder + "town_ru", std::ios::app | std::ios::binary) << "my place"; }
  const ProcessResult result = Uninstall({"--language", "en"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(std::filesystem::exists(folder + "town_ru"));
  // The untouched list goes, so it is the changed content that saves town_ru, and town_ru in turn
  // keeps the folder.
  EXPECT_FALSE(std::filesystem::exists(folder + "town_en"));
  EXPECT_NE(result.out.find("Kept your places (--remove-places removes them): " + folder + "town_ru\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Kept the folder, which holds files setup did not write: " + folder + "\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("Velmora 3D is uninstalled\n")) << result.out;
}

// What cannot be removed is named with the reason; the settings stay, so
// that another run finds what is left.
TEST_F(UninstallTest, WhatCannotBeRemovedIsNamedWithAFailingStatus) {
  struct Case {
    const char* what;
    bool needsUserWithoutPrivileges;  // permissions do not stop root
    std::string named;
  };
  const std::string folder = home_ + "/Velmora/";
  const Case cases[] = {
      {"a folder in a file's place", false, "Can't remove " + folder + "readme.txt: Is a directory\n"},
      {"a read-only folder", true, "Can't remove " + folder + "town_en: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Root could delete from the read-only folder, and the expected failure would not come.
    if (c.needsUserWithoutPrivileges && geteuid() == 0) continue;
    // Installs anew each round, because the uninstallation before took away what it could and the
    // folder was cleared.
    ASSERT_EQ(Install(folder, "en").status, 0);
    if (c.needsUserWithoutPrivileges) {
      // Deleting a file takes write permission on its folder, not on the file, so this blocks the
      // removal of everything directly inside.
      chmod(folder.c_str(), 0555);
    } else {
      std::filesystem::remove(folder + "readme.txt");
      // The folder inside makes readme.txt a directory that is not empty, so it cannot be removed
      // as a file or as an empty folder.
      std::filesystem::create_directories(folder + "readme.txt/mine");
    }
    const ProcessResult result = Uninstall({"--language", "en"});
    // Write permission has to be back before remove_all below can clear the folder for the next
    // round.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(c.named), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("Kept the settings, so that --uninstall finds the rest: " + Settings() + "\n" +
                                     "Velmora 3D is not completely uninstalled\n"))
        << result.out;
    EXPECT_TRUE(std::filesystem::exists(Settings()));
    // One failure does not stop the run: the program outside the blocked folder is removed all the
    // same.
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/bin/Velmora.scr"));
    std::filesystem::remove_all(folder);
  }
}

// Status 2 marks refused options, apart from the 1 of an uninstallation that left something
// behind. The last case is the reverse of the others: --remove-places without --uninstall.
TEST(UninstallOptionsTest, UninstallTakesNoInstallationOptions) {
  const std::vector<std::vector<std::string>> cases = {
      {"--uninstall", "--unattended", "--folder", "/tmp/x"},
      {"--uninstall", "--wallpaper"},
      {"--remove-places"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProcessResult result = RunProgram("setup_velmora", args);
    EXPECT_EQ(result.status, 2) << args[1];
    EXPECT_NE(result.err.find("usage: setup_velmora"), std::string::npos) << result.err;
  }
}

}  // namespace
