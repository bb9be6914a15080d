/*
 * Checks what the installer carries inside itself: a numbered run of resources plus a parallel run
 * of strings giving their count and names. One table of expected names drives the tests, and its
 * index selects both the name string and the resource bytes. The first test proves that the two
 * runs line up and end where they should; the later ones address files by index and compare them
 * with the source tree, inspect them as ELF images, or search them for phrases.
 */
#include "installer/payload.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "config_home_fixture.h"

namespace {

// Position matters: entry i must match the resource at first id + i and the name at first string
// id + i. The tests below use bare indices into this list, so inserting an entry means adjusting
// them: 1 to 8 are data files, 9 to 11 texts, and 0 and 12 to 14 programs.
const char* const PAYLOAD_NAMES[] = {
    "Velmora.scr",      "town_en",   "town_ru",         "earth.jpg",  "clouds.jpg",    "earth_small.jpg",
    "clouds_small.jpg", "night.jpg", "night_small.jpg", "readme.txt", "readme_ru.txt", "license.txt",
    "velmora-wallpaper", "velmora-idle", "velmora-config",
};
constexpr int PAYLOAD_COUNT = sizeof PAYLOAD_NAMES / sizeof PAYLOAD_NAMES[0];

// Returns a view into the resource's own bytes, not a copy; an unknown index gives an empty view.
std::string_view PayloadText(int index) {
  const std::span<const unsigned char> bytes = FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID + index);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file that cannot be read becomes "(missing)", so a comparison with the payload fails instead
// of passing on two empty texts.
std::string DataFile(const std::string& name) {
  return ReadWholeFile(std::string(VELMORA_SOURCE_DIR) + "/data/" + name).value_or("(missing)");
}

TEST(InstallerPayloadTest, FifteenFilesInTheTablesOrderWithTheirCountAndNames) {
  std::string text = "untouched";
  ASSERT_TRUE(LoadInstallerString(PAYLOAD_COUNT_STRING_ID, &text));
  EXPECT_EQ(text, std::to_string(PAYLOAD_COUNT));
  for (int i = 0; i < PAYLOAD_COUNT; ++i) {
    ASSERT_TRUE(LoadInstallerString(PAYLOAD_FIRST_NAME_STRING_ID + i, &text)) << i;
    EXPECT_EQ(text, PAYLOAD_NAMES[i]);
    EXPECT_FALSE(FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID + i).empty()) << i;
  }
  // The ids just before and just after the run must yield nothing, which shows that the table
  // holds no more than the listed files.
  for (const int missing : {PAYLOAD_FIRST_RESOURCE_ID - 1, PAYLOAD_FIRST_RESOURCE_ID + PAYLOAD_COUNT}) {
    EXPECT_TRUE(FindPayloadResource(missing).empty()) << missing;
  }
  // Reset because the loop above left the last name here; the final check then proves that a
  // failed load leaves the output string alone.
  text = "untouched";
  for (const int missing : {PAYLOAD_FIRST_NAME_STRING_ID - 1, PAYLOAD_FIRST_NAME_STRING_ID + PAYLOAD_COUNT, 103, 105}) {
    EXPECT_FALSE(LoadInstallerString(missing, &text)) << missing;
  }
  EXPECT_EQ(text, "untouched");
}

TEST(InstallerPayloadTest, DataFilesAreCarriedByteForByte) {
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(PayloadText(i) == DataFile(PAYLOAD_NAMES[i])) << PAYLOAD_NAMES[i];
}

// A 64-bit ELF executable without its symbol table and debugging sections.
void ExpectStrippedElfExecutable(std::string_view program) {
  // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the next
  // program.
  ASSERT_GT(program.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr header;
  // Headers are copied out because a byte view gives no promise of the alignment that the ELF
  // structures need.
  memcpy(&header, program.data(), sizeof header);
  ASSERT_EQ(memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  EXPECT_TRUE(header.e_type == ET_DYN || header.e_type == ET_EXEC);
  // The section header table must lie within the file before any entry of it is read below.
  ASSERT_LE(header.e_shoff + size_t(header.e_shnum) * sizeof(Elf64_Shdr), program.size());
  auto section = [&](int index) {
    Elf64_Shdr sectionHeader;
    memcpy(&sectionHeader, program.data() + header.e_shoff + size_t(index) * sizeof sectionHeader,
           sizeof sectionHeader);
    return sectionHeader;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  int sectionsSeen = 0;
  // Starts at 1 because ELF reserves section 0 as an empty entry.
  for (int i = 1; i < header.e_shnum; ++i) {
    const std::string name(program.data() + names.sh_offset + section(i).sh_name);
    EXPECT_NE(name, ".symtab");
    EXPECT_FALSE(name.starts_with(".debug")) << name;
    // Adds 1 for either name. The expected total of 2 shows that real section names were read, so
    // the absence of .symtab is not just the result of a loop that saw nothing.
    sectionsSeen += name == ".text" || name == ".rodata";
  }
  EXPECT_EQ(sectionsSeen, 2);
}

// The programs as shipped: 64-bit ELF executables without their symbol
// tables and debugging sections, which users have no use for.
TEST(InstallerPayloadTest, ProgramsAreStrippedElfExecutables) {
  for (const int index : {0, 12, 13, 14}) {
    SCOPED_TRACE(PAYLOAD_NAMES[index]);
    ExpectStrippedElfExecutable(PayloadText(index));
  }
}

// The texts are installed as Linux users read them: UTF-8, lines ending in a
// line feed alone; the licence is its source byte for byte, and each read-me
// the shared text of its template with the Linux sections only.
TEST(InstallerPayloadTest, TextsAreTheLinuxTextsOfTheirSources) {
  for (const int index : {9, 10, 11}) {
    SCOPED_TRACE(PAYLOAD_NAMES[index]);
    const std::string_view payload = PayloadText(index);
    EXPECT_EQ(payload.find('\r'), std::string_view::npos);
    EXPECT_EQ(payload.find('@'), std::string_view::npos) << "a section marker is left";
  }
  EXPECT_EQ(PayloadText(11), DataFile("license.txt"));
  struct Case {
    int index;
    std::vector<std::string> holds;
  };
  const Case readMes[] = {
      {9, {"for Linux desktops", "~/.local/bin/Velmora.scr", "Using it with xscreensaver", "SIGTERM",
           "Uninstalling it", "setup_velmora --uninstall", "applications/org.quorvane.velmora.desktop",
           "GeoNames", "velmora-idle --after 10", "autostart/velmora-idle.desktop"}},
      {10, {"Velmora — астроном", "рабочего стола Linux", "~/.local/bin/Velmora.scr", "Удаление",
            "setup_velmora --uninstall", "applications/org.quorvane.velmora.desktop", "GeoNames",
            "velmora-idle --after 10", "autostart/velmora-idle.desktop"}},
  };
  for (const Case& c : readMes) {
    SCOPED_TRACE(PAYLOAD_NAMES[c.index]);
    const std::string_view payload = PayloadText(c.index);
    for (const std::string& text : c.holds) EXPECT_NE(payload.find(text), std::string_view::npos) << text;
    for (const char* windows : {"HKEY_CURRENT_USER", "System32", "setup_velmora.exe", "Velmora.scr /c"}) {
      EXPECT_EQ(payload.find(windows), std::string_view::npos) << windows;
    }
  }
}

}  // namespace
