/*
 * Checks how the installer puts Velmora's entry into an xscreensaver preferences text, then into
 * the file, and finally how it starts the settings program. The text tests call
 * AddVelmoraToXScreenSaverText on strings, so a failure there points at the editing rules rather
 * than at file handling. The file tests work in a temporary home and reuse rows of HAND_OVER_CASES
 * as their expected contents. SettingsProgramTest builds on them with a private PATH and DISPLAY,
 * where fake scripts write what they saw to a file that the tests poll.
 */
#include "installer/handover.h"
#include "common/xscreensaver_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "config_home_fixture.h"
#include "temporary_home_fixture.h"
#include "xscreensaver_sample.h"

namespace {

// Has only characters that need no shell quoting, so ENTRY_LINE can hold it bare. The two must
// name the same path.
constexpr char PROGRAM[] = "/home/ann/.local/bin/Velmora.scr";
// The trailing \\n is a backslash and the letter n, the list's own end-of-entry mark; the expected
// texts add the real line feed themselves.
constexpr char ENTRY_LINE[] = "  GL: \"Velmora\"  /home/ann/.local/bin/Velmora.scr --root \\n";

// Resource names carry a leading '*' here, which the expected texts drop when the programs list is
// copied into the user's file. The other resources are not copied. The list's last line has no
// continuation backslash, so one must be added before another entry can follow.
constexpr char SYSTEM_DEFAULTS[] =
    "! XScreenSaver app-defaults\n"
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\n"
    "*pointerHysteresis:\t10\n";

struct HandOverCase {
  const char* what;
  // Empty stands for a user without a preferences file.
  std::string userText;
  // Empty stands for no system defaults.
  std::string systemDefaults;
  // The whole text after the call, compared byte for byte.
  std::string expected;
};

// The file tests below use rows 0 and 2 by index, so new rows belong at the end. The selection
// counts entries from 0, disabled ones included: with maze and the disabled superquadrics ahead of
// ours, it is 2. An existing mode or selected line is changed in place with its spacing kept,
// while a missing one is appended at the end. Replacing an old entry also drops the '-' that
// disabled it, and its neighbours keep their positions.
const HandOverCase HAND_OVER_CASES[] = {
    {"no file, no system defaults", "", "",
     std::string("programs:\\\n") + ENTRY_LINE + "\nmode:\tone\nselected:\t0\n"},
    {"no file: the system's list, ours after it", "", SYSTEM_DEFAULTS,
     std::string("programs:\t\t\t\t\t\t\t\t      \\\n"
                 "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                 "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n") +
         ENTRY_LINE + "\nmode:\tone\nselected:\t2\n"},
    {"a list: ours appended, disabled entries counted, the blank after \\n\\n not", WRITTEN_BY_SETTINGS, "",
     std::string("# XScreenSaver Preferences File\n"
                 "timeout:\t0:10:00\n"
                 "mode:\t\tone\n"
                 "selected:\t4\n"
                 "programs:\t\t\t\t\t\t\t\t      \\\n"
                 "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                 "-\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
                 "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
                 "\t\t\t\tattraction -root\t\t\t    \\n\\n\\\n") +
         ENTRY_LINE +
         "\n"
         "\n"
         "\n"
         "pointerHysteresis:\t10\n"},
    {"our old entry, switched off, is replaced where it stands",
     "programs: \\\n"
     "  maze -root \\n\\\n"
     "- GL: \"Velmora\"  cd ~/.local/share/Velmora\\ 3D \\\n"
     "      && /opt/old/Velmora.scr --root \\n\\\n"
     "  attraction -root \\n\n"
     "mode: random\n",
     "",
     "programs: \\\n"
     "  maze -root \\n\\\n"
     "GL: \"Velmora\"  /home/ann/.local/bin/Velmora.scr --root \\n\\\n"
     "  attraction -root \\n\n"
     "mode: one\n"
     "selected:\t1\n"},
    {"our entry known by its program alone",
     "programs: maze -root \\n '/usr/local/bin/Velmora.scr' -root \\n xjack -root\n", "",
     "programs: maze -root \\n GL: \"Velmora\"  /home/ann/.local/bin/Velmora.scr --root \\n xjack -root\n"
     "mode:\tone\n"
     "selected:\t1\n"},
    {"a last entry without its \\n, a file without its last line feed",
     "programs: maze -root \\n\\\n  xjack -root\nselected: 0", "",
     std::string("programs: maze -root \\n\\\n  xjack -root\\n\\\n") + ENTRY_LINE +
         "\nselected: 2\nmode:\tone\n"},
    {"a backslash left dangling at the end of the file", "programs: maze -root \\", "",
     std::string("programs: maze -root \\\n\\n\\\n") + ENTRY_LINE + "\nmode:\tone\nselected:\t1\n"},
    {"settings but no list: the system's list goes at the end",
     "timeout: 0:05:00\nlock: False", SYSTEM_DEFAULTS,
     std::string("timeout: 0:05:00\nlock: False\n"
                 "programs:\t\t\t\t\t\t\t\t      \\\n"
                 "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                 "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n") +
         ENTRY_LINE + "\nmode:\tone\nselected:\t2\n"},
    {"an empty list stays ours alone, the line ending in a continuation", "programs: \\\n\nmode: one\n", "",
     std::string("programs: \\\n") + ENTRY_LINE + "\nmode: one\nselected:\t0\n"},
};

TEST(XScreenSaverTextTest, EntryIsAddedOnceSelectedAndEveryOtherByteKept) {
  for (const HandOverCase& test : HAND_OVER_CASES) {
    std::string text = test.userText;
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, test.systemDefaults, PROGRAM, XScreenSaverChoice::SelectVelmora)) << test.what;
    EXPECT_EQ(text, test.expected) << test.what;

    // The result goes back in as the user's text, so the second call has to recognise the entry
    // the first one wrote, or the list would grow with every installation.
    const std::string once = text;
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, test.systemDefaults, PROGRAM, XScreenSaverChoice::SelectVelmora)) << test.what;
    EXPECT_EQ(text, once) << test.what << ": a reinstallation changes nothing";
  }
}

// The packaged screen saver's configuration dialog lists it for the user's
// daemon without taking the user's choice: an entry of ours already there
// (setup's, say) and the mode and selection stay as they are.
TEST(XScreenSaverTextTest, ListingOnlyKeepsTheUsersChoice) {
  struct Case {
    const char* what;
    std::string userText;
    std::string expected;
  };
  // The bare command name, without a folder, is written as given.
  const std::string packaged = "GL: \"Velmora\"  velmora --root";
  // In the last row our entry is at position 1 and names another program file than the one passed
  // in. It still counts as ours, so nothing is added, and the selection stays at 0, on maze.
  const Case cases[] = {
      {"no file", "", "programs:\\\n  " + packaged + " \\n\n"},
      {"another saver chosen", "programs: maze -root \\n xjack -root \\n\nmode: random\nselected: 1\n",
       "programs: maze -root \\n xjack -root \\n\\\n  " + packaged + " \\n\nmode: random\nselected: 1\n"},
      {"setup's entry there", std::string("programs: maze -root \\n ") + ENTRY_LINE + "\nselected: 0\n",
       std::string("programs: maze -root \\n ") + ENTRY_LINE + "\nselected: 0\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.userText;
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, "", "velmora", XScreenSaverChoice::KeepTheUsers)) << c.what;
    EXPECT_EQ(text, c.expected) << c.what;
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, "", "velmora", XScreenSaverChoice::KeepTheUsers)) << c.what;
    EXPECT_EQ(text, c.expected) << c.what << ": listed once";
  }
}

// xscreensaver's settings program takes the command's first word, quotes
// and all, for the program's file: a plain path stands bare, so that it finds
// it; any other is quoted for the shell.
TEST(XScreenSaverTextTest, PlainPathsStandBareOthersAreQuoted) {
  struct Case {
    const char* path;
    bool bare;
  };
  // The fourth path holds one non-ASCII letter as two UTF-8 bytes, so plain means a limited set of
  // ASCII characters, not merely the absence of blanks and quotes.
  for (const Case& c : {Case{"/home/ann/.local/bin/Velmora.scr", true}, Case{"/home/a-b_c+d/v1.2/Velmora.scr", true},
                        Case{"/home/ann smith/Velmora.scr", false}, Case{"/home/o'neil/Velmora.scr", false},
                        Case{"/home/\xd0\xb0/Velmora.scr", false}, Case{"/home/$USER/Velmora.scr", false}}) {
    std::string text;
    ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, "", c.path, XScreenSaverChoice::SelectVelmora)) << c.path;
    // 11 is the length of the searched text: nine characters for the quoted name and two spaces.
    // The command starts right after it.
    const size_t commandStart = text.find("\"Velmora\"  ") + 11;
    const std::string firstWord = text.substr(commandStart, text.find(' ', commandStart) - commandStart);
    EXPECT_EQ(firstWord == c.path, c.bare) << c.path << " written as " << firstWord;
  }
}

// The shell that xscreensaver runs the entry with must see the path as it
// is, spaces and quotes included.
TEST(XScreenSaverTextTest, PathIsQuotedForTheShell) {
  const std::string path = "/home/o'neil/my \"saver\" $HOME/Velmora.scr";
  std::string text;
  ASSERT_TRUE(AddVelmoraToXScreenSaverText(&text, "", path, XScreenSaverChoice::SelectVelmora));
  const size_t commandStart = text.find("\"Velmora\"  ") + 11;
  // The path has spaces of its own, so its end is found by the option that follows it and not by
  // the first space.
  const size_t commandEnd = text.find(" --root");
  const std::string quotedPath = text.substr(commandStart, commandEnd - commandStart);

  // popen hands the line to sh, which removes the quoting as it would for the real entry. With
  // '%s' and no line feed the output is the bare argument, so an expanded $HOME or a path split
  // into several words would show as a difference.
  FILE* shell = popen(("printf '%s' " + quotedPath).c_str(), "r");
  ASSERT_NE(shell, nullptr);
  char buffer[256] = {};
  const size_t length = fread(buffer, 1, sizeof buffer - 1, shell);
  pclose(shell);
  EXPECT_EQ(std::string(buffer, length), path);
}

TEST(XScreenSaverTextTest, PathTheFileSyntaxWouldChangeIsRefused) {
  // The first path holds a backslash and the letter n, which would end the entry in the middle of
  // the path; the second holds a real line feed, which would end the whole resource. A refusal
  // must leave the text untouched.
  for (const char* path : {"/home/a\\nb/Velmora.scr", "/home/a\nb/Velmora.scr"}) {
    std::string text = WRITTEN_BY_SETTINGS;
    EXPECT_FALSE(AddVelmoraToXScreenSaverText(&text, "", path, XScreenSaverChoice::SelectVelmora)) << path;
    EXPECT_EQ(text, WRITTEN_BY_SETTINGS);
  }
}

class XScreenSaverFileTest : public TemporaryHomeTest {
 protected:
  std::string UserFile() const { return home_ + "/.xscreensaver"; }
};

// stat follows links, so for a linked file these are the target's bits. A file that cannot be
// examined gives 0, which matches none of the modes expected here.
unsigned PermissionBits(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(XScreenSaverFileTest, FileIsReplacedKeepingItsModeAndLink) {
  // Neither the user's file nor the defaults file exists, which must count as two empty texts and
  // give the same result as row 0.
  EXPECT_TRUE(AddVelmoraToXScreenSaverFile(UserFile(), home_ + "/no-such-defaults", PROGRAM, XScreenSaverChoice::SelectVelmora));
  EXPECT_EQ(ReadWholeFile(UserFile()), HAND_OVER_CASES[0].expected);
  EXPECT_EQ(PermissionBits(UserFile()), 0644u);

  // A private file kept in a folder of dotfiles and linked from the home.
  std::filesystem::create_directory(home_ + "/dotfiles");
  const std::string target = home_ + "/dotfiles/xscreensaver";
  std::ofstream(target) << WRITTEN_BY_SETTINGS;
  // Differs from the 0644 that a newly made file gets above, so the check below shows that the old
  // mode was carried over.
  chmod(target.c_str(), 0600);
  std::filesystem::remove(UserFile());
  std::filesystem::create_symlink(target, UserFile());
  EXPECT_TRUE(AddVelmoraToXScreenSaverFile(UserFile(), "", PROGRAM, XScreenSaverChoice::SelectVelmora));
  EXPECT_TRUE(std::filesystem::is_symlink(UserFile()));
  EXPECT_EQ(ReadWholeFile(target), HAND_OVER_CASES[2].expected);
  EXPECT_EQ(PermissionBits(target), 0600u);
  // Counts the folder's entries, so a temporary file left from the replacement would make it 2.
  const auto files = std::distance(std::filesystem::directory_iterator(home_ + "/dotfiles"), {});
  EXPECT_EQ(files, 1) << "no file left beside it";

  // A relative link to a file not made yet: the file is made where it points.
  std::filesystem::remove(UserFile());
  // A relative target is resolved from the folder that holds the link, here the home, and not from
  // the current directory.
  std::filesystem::create_symlink("dotfiles/new-xscreensaver", UserFile());
  EXPECT_TRUE(AddVelmoraToXScreenSaverFile(UserFile(), "", PROGRAM, XScreenSaverChoice::SelectVelmora));
  EXPECT_TRUE(std::filesystem::is_symlink(UserFile()));
  EXPECT_EQ(ReadWholeFile(home_ + "/dotfiles/new-xscreensaver"), HAND_OVER_CASES[0].expected);
}

TEST_F(XScreenSaverFileTest, UnreadableFileIsLeftAlone) {
  // A folder under the file's name can be neither read as text nor taken for a missing file, so
  // the call has to fail without replacing it.
  std::filesystem::create_directory(UserFile());
  EXPECT_FALSE(AddVelmoraToXScreenSaverFile(UserFile(), "", PROGRAM, XScreenSaverChoice::SelectVelmora));
  EXPECT_TRUE(std::filesystem::is_directory(UserFile()));
}

// The settings program, faked by scripts that note their name, process,
// session and number of arguments.
class SettingsProgramTest : public XScreenSaverFileTest {
 protected:
  void SetUp() override {
    XScreenSaverFileTest::SetUp();
    savedPath_ = getenv("PATH");
    const char* display = getenv("DISPLAY");
    savedDisplay_ = display != nullptr ? display : "";
    std::filesystem::create_directory(home_ + "/fake-bin");
    // PATH holds the fake folder alone, so an xscreensaver installed on the machine cannot be
    // found and started by the tests.
    setenv("PATH", (home_ + "/fake-bin").c_str(), 1);
    setenv("DISPLAY", ":99", 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    // Empty stands for a variable that was not set, so it is removed again rather than set to an
    // empty value.
    if (savedDisplay_.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }
    XScreenSaverFileTest::TearDown();
  }

  void InstallFakeProgram(const std::string& name) {
    const std::string path = home_ + "/fake-bin/" + name;
    // The sixth field of /proc/<pid>/stat is the session. The script notes its name without the
    // folder, process, session and argument count in one line. It gets by on shell built-ins,
    // since PATH offers no other programs. HOME must be the test's home, where Started looks for
    // the note.
    std::ofstream(path) << "#!/bin/sh\n"
                           "read -r pid comm state ppid group session rest < /proc/$$/stat\n"
                           "printf '%s %s %s %s\\n' \"${0##*/}\" \"$$\" \"$session\" \"$#\" > \"$HOME/started\"\n";
    chmod(path.c_str(), 0755);
  }

  // What the fake noted, once it has written its whole line.
  std::string Started() const {
    // The program runs on its own after the call returns, so its note is polled for, up to about
    // ten seconds (1000 tries, 10 ms apart).
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string text = ReadWholeFile(home_ + "/started").value_or("");
      // The line feed is written last, so a note without it is still incomplete and is read again.
      if (text.ends_with('\n')) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(not started)";
  }

  std::string savedPath_;
  std::string savedDisplay_;
};

TEST_F(SettingsProgramTest, HandOverWritesTheEntryThenStartsTheSettingsInASessionOfItsOwn) {
  // Both programs are present, so the name noted below also shows which one is preferred.
  InstallFakeProgram("xscreensaver-settings");
  InstallFakeProgram("xscreensaver-demo");
  std::ofstream(UserFile()) << WRITTEN_BY_SETTINGS;
  InstallerState state;
  state.screenSaverPath = PROGRAM;

  ASSERT_TRUE(HandOverScreenSaver(state));

  EXPECT_EQ(ReadWholeFile(UserFile()), HAND_OVER_CASES[2].expected);
  char name[64] = {};
  long pid = 0, session = 0;
  int argumentCount = -1;
  const std::string started = Started();
  // The text for a program that did not start fails here as well: only its first word converts,
  // giving 1 instead of 4.
  ASSERT_EQ(sscanf(started.c_str(), "%63s %ld %ld %d", name, &pid, &session, &argumentCount), 4) << started;
  EXPECT_STREQ(name, "xscreensaver-settings");
  // A process that leads its session has the session's number as its own, so the settings are
  // detached from the installer's session.
  EXPECT_EQ(session, pid) << "the leader of a new session";
  EXPECT_EQ(argumentCount, 0);
}

TEST_F(SettingsProgramTest, OlderSettingsProgramIsStartedWhenTheNewOneIsMissing) {
  InstallFakeProgram("xscreensaver-demo");
  ASSERT_TRUE(StartXScreenSaverSettings());
  EXPECT_TRUE(Started().starts_with("xscreensaver-demo ")) << Started();
}

TEST_F(SettingsProgramTest, WithoutXScreenSaverTheEntryIsWrittenAllTheSame) {
  EXPECT_FALSE(StartXScreenSaverSettings());
  InstallFakeProgram("xscreensaver-settings");
  unsetenv("DISPLAY");
  EXPECT_FALSE(StartXScreenSaverSettings()) << "without a display to show it on";
  // Takes the program away again, so the hand-over below has nothing to start. It must still
  // return true, because its result depends on the entry being written and not on the settings
  // opening.
  std::filesystem::remove(home_ + "/fake-bin/xscreensaver-settings");
  InstallerState state;
  state.screenSaverPath = PROGRAM;
  std::ofstream(UserFile()) << "programs: maze -root\n";
  EXPECT_TRUE(HandOverScreenSaver(state));
  EXPECT_TRUE(ReadWholeFile(UserFile())->starts_with("programs: maze -root\\n\\\n")) << *ReadWholeFile(UserFile());
}

}  // namespace
