/*
 * Builds desktop entries from templates and writes them, with an icon, below the user's data and
 * config folders; it also recognises such entries later and reads the idle minutes back. Both
 * writers go the same way: the program path is escaped for an Exec line, a marker line and the
 * template are joined, placeholders are filled, and only then is the folder made and the file
 * replaced. The marker links writing and reading, since a file that doesn't begin with it counts
 * as not setup's.
 */
#include "installer/desktop_entry.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/codepage.h"
#include "base/files.h"
#include "desktop_entry_template.h"
#include "platform/system/system.h"

namespace {

// Compared byte for byte with the start of a file by ReadSetupsEntry: after a change to this text,
// entries written with the old one are no longer recognised.
constexpr char WRITTEN_BY_SETUP[] = "# Written by setup_velmora, which replaces it when run again.\n";
constexpr char SAVER_PLACEHOLDER[] = "@VELMORA_PACKAGED_SAVER_PATH@";
constexpr char IDLE_PROGRAM_PLACEHOLDER[] = "@VELMORA_IDLE_PROGRAM@";
constexpr char IDLE_MINUTES_PLACEHOLDER[] = "@VELMORA_IDLE_MINUTES@";
// What follows the program on the autostart entry's Exec line.
constexpr char AFTER_OPTION[] = " --after ";
// Far more than the entry setup writes.
constexpr size_t MAX_ENTRY_SIZE = 16384;
// The characters that make an Exec argument need quotes.
constexpr char RESERVED_CHARACTERS[] = " \t\n\"'\\><~|&;$*?#()`";
constexpr char ESCAPED_IN_QUOTES[] = "\"`$\\";

bool IsUtf8(const std::string& text) {
  size_t position = 0;
  char32_t codePoint = 0;
  while (position < text.size()) {
    // The reader moves `position` on, which is what ends the loop. Empty text passes, so
    // DesktopEntryExecProgram tests for it separately.
    if (!ReadUtf8CodePoint(text, &position, &codePoint)) return false;
  }
  return true;
}

// Replaces the first occurrence only; an entry without the placeholder stays as it is, with no
// error.
void Fill(std::string* entry, const char* placeholder, const std::string& value) {
  const size_t at = entry->find(placeholder);
  if (at != std::string::npos) entry->replace(at, std::strlen(placeholder), value);
}

bool MakeFolder(const std::string& folder) {
  if (MakeFolderChain(folder + "/", 0777)) return true;
  std::fprintf(stderr, "setup_velmora: cannot make the folder %s: %s\n", folder.c_str(), std::strerror(errno));
  return false;
}

bool WriteWhole(const std::string& path, std::string_view content, std::string* failedName, const char* name) {
  if (ReplaceWholeFile(path, {content}, 0644, ReplacedFileMode::Set) == FileReplaceResult::Replaced) return true;
  std::fprintf(stderr, "setup_velmora: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  *failedName = name;
  return false;
}

// Setup's copy of a package's entry, the program at `programPath` in place
// of `placeholder`, for `folder`. False, with the reason on stderr, when the
// path cannot stand in an entry or the folder is not known.
bool SetupsEntry(const char* entryTemplate, const char* placeholder, const std::string& programPath,
                 const std::string& folder, std::string* entry) {
  const std::string program = DesktopEntryExecProgram(programPath);
  // Tested before anything touches the disk, so a refused path leaves no new folder behind. An
  // empty `program` is how DesktopEntryExecProgram reports a path it cannot express.
  if (program.empty() || folder.empty()) {
    std::fprintf(stderr, "setup_velmora: no desktop entry can start %s: its path is not UTF-8, or no home is known\n",
                 programPath.c_str());
    return false;
  }
  *entry = std::string(WRITTEN_BY_SETUP) + entryTemplate;
  Fill(entry, placeholder, program);
  return true;
}

}  // namespace

std::string UserApplicationsFolder() {
  const std::string data = UserDataFolder();
  return data.empty() ? "" : data + "/applications";
}

// Two passes, whose order matters: the second must also double the backslashes the first one adds.
// `/opt/a b$/v` has a space and so becomes `"/opt/a b\$/v"`, then `"/opt/a b\\$/v"`.
std::string DesktopEntryExecProgram(const std::string& path) {
  if (path.empty() || !IsUtf8(path)) return "";
  const bool quoted = path.find_first_of(RESERVED_CHARACTERS) != std::string::npos;
  std::string argument = quoted ? "\"" : "";
  for (const char c : path) {
    if (quoted && std::strchr(ESCAPED_IN_QUOTES, c) != nullptr) argument += '\\';
    argument += c;
    // A lone '%' would begin a field code in an Exec line. It needs no quotes by itself:
    // `/opt/50%/v` becomes `/opt/50%%/v`.
    if (c == '%') argument += '%';
  }
  if (quoted) argument += '"';
  // The string escapes come on top of the quoting: a backslash in quotes
  // stands as four.
  std::string value;
  for (const char c : argument) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
        break;
    }
  }
  return value;
}

bool WriteDesktopEntry(const std::string& saverPath, std::span<const unsigned char> iconPng, std::string* failedName) {
  *failedName = DESKTOP_ENTRY_NAME;
  const std::string applications = UserApplicationsFolder();
  std::string entry;
  if (!SetupsEntry(DESKTOP_ENTRY_TEMPLATE, SAVER_PLACEHOLDER, saverPath, applications, &entry) ||
      !MakeFolder(applications)) {
    return false;
  }
  if (!WriteWhole(applications + "/" + DESKTOP_ENTRY_NAME, entry, failedName, DESKTOP_ENTRY_NAME)) return false;
  // The data folder is known here: SetupsEntry has already refused an empty applications folder,
  // which is derived from it.
  const std::string icon = UserDataFolder() + "/" + DESKTOP_ICON_PATH;
  const std::string iconFolder = icon.substr(0, icon.rfind('/') + 1);
  const std::string_view iconBytes(reinterpret_cast<const char*>(iconPng.data()), iconPng.size());
  if (!MakeFolder(iconFolder)) {
    *failedName = DESKTOP_ICON_PATH;
    return false;
  }
  return WriteWhole(icon, iconBytes, failedName, DESKTOP_ICON_PATH);
}

std::string UserAutostartFolder() {
  const std::string config = UserConfigFolder();
  return config.empty() ? "" : config + "/autostart";
}

bool WriteIdleAutostart(const std::string& idlePath, int minutes, std::string* failedName) {
  *failedName = IDLE_AUTOSTART_NAME;
  const std::string autostart = UserAutostartFolder();
  std::string entry;
  if (!SetupsEntry(IDLE_AUTOSTART_TEMPLATE, IDLE_PROGRAM_PLACEHOLDER, idlePath, autostart, &entry)) return false;
  // SetupsEntry fills in the program alone, so the minutes still stand as a placeholder until this
  // call.
  Fill(&entry, IDLE_MINUTES_PLACEHOLDER, std::to_string(minutes));
  return MakeFolder(autostart) && WriteWhole(autostart + "/" + IDLE_AUTOSTART_NAME, entry, failedName,
                                             IDLE_AUTOSTART_NAME);
}

namespace {

// The entry at `path`, when setup wrote it.
bool ReadSetupsEntry(const std::string& path, std::string* entry) {
  return ReadFileUpTo(path, MAX_ENTRY_SIZE, entry) == FileReadResult::Read && entry->starts_with(WRITTEN_BY_SETUP);
}

}  // namespace

bool IsSetupsDesktopEntry(const std::string& path) {
  std::string entry;
  return ReadSetupsEntry(path, &entry);
}

int WrittenIdleAutostartMinutes() {
  std::string entry;
  if (!ReadSetupsEntry(UserAutostartFolder() + "/" + IDLE_AUTOSTART_NAME, &entry)) return 0;
  const size_t after = entry.find(AFTER_OPTION);
  if (after == std::string::npos) return 0;
  const char* digits = entry.c_str() + after + std::strlen(AFTER_OPTION);
  int minutes = 0;
  const auto [end, failure] = std::from_chars(digits, entry.c_str() + entry.size(), minutes);
  // The number must end its line or the text: "10\n" gives 10, while "10m" gives 0. Reading `*end`
  // at the very end is defined, because c_str() closes with a null character.
  const bool whole = failure == std::errc() && (*end == '\n' || *end == '\0');
  // An edited entry with 0 or 1441 minutes reads as 0, the same answer as for no entry.
  return whole && minutes >= 1 && minutes <= MAX_IDLE_MINUTES ? minutes : 0;
}
