#include "installer/desktop_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/codepage.h"
#include "base/files.h"
#include "desktop_entry_template.h"
#include "platform/system/system.h"

namespace {

constexpr char WRITTEN_BY_SETUP[] = "# Written by setup_velmora, which replaces it when run again.\n";
constexpr char SAVER_PLACEHOLDER[] = "@VELMORA_PACKAGED_SAVER_PATH@";
// The characters that make an Exec argument need quotes.
constexpr char RESERVED_CHARACTERS[] = " \t\n\"'\\><~|&;$*?#()`";
constexpr char ESCAPED_IN_QUOTES[] = "\"`$\\";

bool IsUtf8(const std::string& text) {
  size_t position = 0;
  char32_t codePoint = 0;
  while (position < text.size()) {
    if (!ReadUtf8CodePoint(text, &position, &codePoint)) return false;
  }
  return true;
}

bool WriteWhole(const std::string& path, std::string_view content, std::string* failedName, const char* name) {
  if (ReplaceWholeFile(path, {content}, 0644, ReplacedFileMode::Set) == FileReplaceResult::Replaced) return true;
  std::fprintf(stderr, "setup_velmora: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  *failedName = name;
  return false;
}

}  // namespace

std::string UserApplicationsFolder() {
  const std::string data = UserDataFolder();
  return data.empty() ? "" : data + "/applications";
}

std::string DesktopEntryExecProgram(const std::string& path) {
  if (path.empty() || !IsUtf8(path)) return "";
  const bool quoted = path.find_first_of(RESERVED_CHARACTERS) != std::string::npos;
  std::string argument = quoted ? "\"" : "";
  for (const char c : path) {
    if (quoted && std::strchr(ESCAPED_IN_QUOTES, c) != nullptr) argument += '\\';
    argument += c;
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
  const std::string program = DesktopEntryExecProgram(saverPath);
  const std::string applications = UserApplicationsFolder();
  if (program.empty() || applications.empty()) {
    std::fprintf(stderr, "setup_velmora: no desktop entry can start %s: its path is not UTF-8, or no home is known\n",
                 saverPath.c_str());
    return false;
  }
  std::string entry = std::string(WRITTEN_BY_SETUP) + DESKTOP_ENTRY_TEMPLATE;
  const size_t at = entry.find(SAVER_PLACEHOLDER);
  if (at != std::string::npos) entry.replace(at, std::strlen(SAVER_PLACEHOLDER), program);
  if (!MakeFolderChain(applications + "/", 0777)) {
    std::fprintf(stderr, "setup_velmora: cannot make the folder %s: %s\n", applications.c_str(), std::strerror(errno));
    return false;
  }
  if (!WriteWhole(applications + "/" + DESKTOP_ENTRY_NAME, entry, failedName, DESKTOP_ENTRY_NAME)) return false;
  const std::string icon = UserDataFolder() + "/" + DESKTOP_ICON_PATH;
  const std::string iconFolder = icon.substr(0, icon.rfind('/') + 1);
  const std::string_view iconBytes(reinterpret_cast<const char*>(iconPng.data()), iconPng.size());
  if (!MakeFolderChain(iconFolder, 0777)) {
    std::fprintf(stderr, "setup_velmora: cannot make the folder %s: %s\n", iconFolder.c_str(), std::strerror(errno));
    *failedName = DESKTOP_ICON_PATH;
    return false;
  }
  return WriteWhole(icon, iconBytes, failedName, DESKTOP_ICON_PATH);
}
