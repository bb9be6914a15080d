// "Velmora settings" in the user's menu: the package's entry filled in for
// the installed screen saver, its Exec line quoted as the desktop entry
// format wants it for any path, and checked by desktop-file-validate.
#include "installer/desktop_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/config_home_fixture.h"
#include "tests/run_program.h"
#include "tests/temporary_home_fixture.h"

namespace {

class DesktopEntryTest : public TemporaryHomeTest {
 protected:
  std::span<const unsigned char> Icon() {
    icon_ = ReadWholeFile(std::string(VELMORA_SOURCE_DIR) + "/screensaver/resources/program_icon.png").value_or("");
    return {reinterpret_cast<const unsigned char*>(icon_.data()), icon_.size()};
  }
  std::string icon_;
};

TEST(DesktopEntryExecTest, QuotesAndEscapesAsTheFormatSays) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/home/ann/.local/bin/Velmora.scr", "/home/ann/.local/bin/Velmora.scr"},
      {"/home/ann/Моя папка/Velmora.scr", "\"/home/ann/Моя папка/Velmora.scr\""},
      // Inside quotes '"', '`', '$' and '\' take a backslash, and the string
      // escapes then double every backslash.
      {"/opt/a\"b/$HOME/`x`/Velmora.scr", "\"/opt/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`/Velmora.scr\""},
      {"/opt/back\\slash/Velmora.scr", "\"/opt/back\\\\\\\\slash/Velmora.scr\""},
      {"/opt/100%/Velmora.scr", "/opt/100%%/Velmora.scr"},
      {"/opt/tab\there/Velmora.scr", "\"/opt/tab\\there/Velmora.scr\""},
      {"/opt/\xff/Velmora.scr", ""},  // not UTF-8: no entry can hold it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DesktopEntryExecProgram(c.path), c.exec);
  }
}

// The entry and the icon land in $XDG_DATA_HOME (else ~/.local/share), and
// desktop-file-validate takes the entry for every kind of path.
TEST_F(DesktopEntryTest, WritesTheEntryAndTheIconWhereTheDesktopLooks) {
  struct Case {
    const char* label;
    std::string dataHome;  // empty: XDG_DATA_HOME unset
    std::string saver;
  };
  const Case cases[] = {
      {"plain", "", home_ + "/.local/bin/Velmora.scr"},
      {"XDG_DATA_HOME", home_ + "/my data", home_ + "/.local/bin/Velmora.scr"},
      {"quoted path", "", home_ + "/a \"b\" $c `d` \\e 100%/Velmora.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.dataHome.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
    }
    const std::string data = c.dataHome.empty() ? home_ + "/.local/share" : c.dataHome;
    std::string failed;
    ASSERT_TRUE(WriteDesktopEntry(c.saver, Icon(), &failed)) << failed;
    const std::string entryPath = data + "/applications/org.quorvane.velmora.desktop";
    const std::string entry = ReadWholeFile(entryPath).value_or("");
    EXPECT_NE(entry.find("\nName=Velmora settings\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + DesktopEntryExecProgram(c.saver) + " --config\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=org.quorvane.velmora\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find('@'), std::string::npos) << "a placeholder is left: " << entry;
    EXPECT_TRUE(ReadWholeFile(data + "/icons/hicolor/32x32/apps/org.quorvane.velmora.png") == icon_);
    const ProcessResult validated = RunProgram("/usr/bin/desktop-file-validate", {entryPath});
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    EXPECT_EQ(validated.out + validated.err, "");
  }
  unsetenv("XDG_DATA_HOME");
}

TEST_F(DesktopEntryTest, AnEntryThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directories(home_ + "/.local/share");
  { std::ofstream(home_ + "/.local/share/applications") << "in the way"; }
  std::string failed;
  EXPECT_FALSE(WriteDesktopEntry(home_ + "/.local/bin/Velmora.scr", Icon(), &failed));
  EXPECT_EQ(failed, "org.quorvane.velmora.desktop");
}

}  // namespace
