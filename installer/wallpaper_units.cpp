#include "installer/wallpaper_units.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/codepage.h"
#include "base/files.h"
#include "platform/system/system.h"
#include "wallpaper_unit_templates.h"

namespace {

constexpr char WRITTEN_BY_SETUP[] = "# Written by setup_velmora, which replaces it when run again.\n";
constexpr char PROGRAM_PLACEHOLDER[] = "@VELMORA_WALLPAPER_PROGRAM@";
constexpr char DOCUMENTATION_PLACEHOLDER[] = "@VELMORA_WALLPAPER_DOCUMENTATION@";
constexpr char READ_ME_NAME[] = "readme.txt";


// systemd expands specifiers ('%') in ExecStart and Documentation lines alike.
std::string EscapeSpecifiers(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

// A file: URI for the read-me beside the program, each byte outside the
// unreserved characters and '/' percent-encoded.
std::string ReadMeUri(const std::string& programPath) {
  const std::string path = programPath.substr(0, programPath.rfind('/') + 1) + READ_ME_NAME;
  static const char HEX_DIGITS[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // ASCII by name: the C library's classes follow the run-time locale.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            (c != '\0' && std::strchr("/-._~", c) != nullptr);
    if (unreserved) {
      uri += c;
    } else {
      uri += '%';
      uri += HEX_DIGITS[byte >> 4];
      uri += HEX_DIGITS[byte & 0x0F];
    }
  }
  return uri;
}

void ReplaceAll(std::string* text, std::string_view placeholder, const std::string& value) {
  for (size_t at = text->find(placeholder); at != std::string::npos; at = text->find(placeholder, at + value.size())) {
    text->replace(at, placeholder.size(), value);
  }
}

// The program's path as the first word of ExecStart. systemd expands
// specifiers ('%') in the whole line, so each is doubled; variables ('$')
// are not expanded in the program's path and stay. A path with a space is one
// word only in double quotes, which a path systemd takes never holds itself.
std::string ExecStartProgram(const std::string& path) {
  const std::string word = EscapeSpecifiers(path);
  return path.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

// The packaged unit's text for the program at `programPath`, its read-me as
// the documentation (the package's manual page is not installed here).
std::string UnitText(const char* unitTemplate, const std::string& programPath) {
  std::string text = std::string(WRITTEN_BY_SETUP) + unitTemplate;
  ReplaceAll(&text, PROGRAM_PLACEHOLDER, ExecStartProgram(programPath));
  ReplaceAll(&text, DOCUMENTATION_PLACEHOLDER, EscapeSpecifiers(ReadMeUri(programPath)));
  return text;
}

bool WriteUnit(const std::string& folder, const char* name, const std::string& text, std::string* failedName) {
  if (ReplaceWholeFile(folder + "/" + name, {text}, 0644, ReplacedFileMode::Set) == FileReplaceResult::Replaced) {
    return true;
  }
  std::fprintf(stderr, "setup_velmora: cannot write %s/%s: %s\n", folder.c_str(), name, std::strerror(errno));
  *failedName = name;
  return false;
}

}  // namespace

bool IsMaskedUnit(const std::string& path) {
  std::string target;
  return ReadSymbolicLink(path, &target) && target == MASKED_UNIT_TARGET;
}

std::string UserUnitFolder() {
  const std::string config = UserConfigFolder();
  return config.empty() ? "" : config + "/systemd/user";
}

bool SystemdTakesProgramPath(const std::string& path) {
  size_t position = 0;
  while (position < path.size()) {
    char32_t codePoint = 0;
    if (!ReadUtf8CodePoint(path, &position, &codePoint)) return false;
    if (codePoint < 0x20 || codePoint == 0x7F || codePoint == '"' || codePoint == '\'' || codePoint == '\\') {
      return false;
    }
  }
  return true;
}

WallpaperUnitsResult WriteWallpaperUnits(const std::string& programPath, std::string* failedName) {
  *failedName = WALLPAPER_SERVICE_NAME;
  if (!SystemdTakesProgramPath(programPath)) {
    std::fprintf(stderr,
                 "setup_velmora: systemd cannot start %s: a program's path must be UTF-8 without quotes, "
                 "backslashes or control characters\n",
                 programPath.c_str());
    return WallpaperUnitsResult::NotWritten;
  }
  const std::string folder = UserUnitFolder();
  const std::string wants = folder + "/" + WALLPAPER_TIMER_WANTS_FOLDER;
  if (folder.empty()) {
    std::fprintf(stderr, "setup_velmora: no home folder to keep the systemd units in\n");
    return WallpaperUnitsResult::NotWritten;
  }
  // The user's own word against the background: kept, whatever setup is asked.
  for (const char* name : {WALLPAPER_SERVICE_NAME, WALLPAPER_TIMER_NAME}) {
    if (IsMaskedUnit(folder + "/" + name)) {
      std::fprintf(stderr, "setup_velmora: %s/%s is masked; systemctl --user unmask %s lifts that\n", folder.c_str(),
                   name, name);
      *failedName = name;
      return WallpaperUnitsResult::Masked;
    }
  }
  if (!MakeFolderChain(wants, 0777)) {
    std::fprintf(stderr, "setup_velmora: cannot make the folder %s\n", wants.c_str());
    return WallpaperUnitsResult::NotWritten;
  }
  // The link comes last, so that it never names a timer that is not there.
  if (!WriteUnit(folder, WALLPAPER_SERVICE_NAME, UnitText(WALLPAPER_SERVICE_TEMPLATE, programPath), failedName) ||
      !WriteUnit(folder, WALLPAPER_TIMER_NAME, UnitText(WALLPAPER_TIMER_TEMPLATE, programPath), failedName)) {
    return WallpaperUnitsResult::NotWritten;
  }
  const std::string link = wants + "/" + WALLPAPER_TIMER_NAME;
  if (!ReplaceSymbolicLink(link, std::string("../") + WALLPAPER_TIMER_NAME)) {
    std::fprintf(stderr, "setup_velmora: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    *failedName = std::string(WALLPAPER_TIMER_WANTS_FOLDER) + "/" + WALLPAPER_TIMER_NAME;
    return WallpaperUnitsResult::NotWritten;
  }
  return WallpaperUnitsResult::Written;
}

bool WallpaperTimerEnabled() {
  const std::string folder = UserUnitFolder();
  if (folder.empty()) return false;
  const std::string timer = folder + "/" + WALLPAPER_TIMER_NAME;
  return !IsMaskedUnit(timer) && IsReadableFile(timer) &&
         IsReadableFile(folder + "/" + WALLPAPER_TIMER_WANTS_FOLDER + "/" + WALLPAPER_TIMER_NAME);
}
