#include "installer/wallpaper_units.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/codepage.h"
#include "base/files.h"
#include "platform/system/system.h"

namespace {

constexpr char SERVICE_HEAD[] =
    "# Written by setup_velmora, which replaces it when run again.\n"
    "[Unit]\n"
    "Description=Velmora 3D: the Earth of the moment as the desktop background\n"
    "\n"
    "[Service]\n"
    "Type=oneshot\n"
    "ExecStart=";

// A picture takes a few seconds of the processor: the desktop stays first.
constexpr char SERVICE_TAIL[] =
    " --once\n"
    "Nice=10\n";

// The first picture once the desktop has settled, then one every ten minutes;
// a picture missed while the machine slept is of no use afterwards.
constexpr char TIMER_TEXT[] =
    "# Written by setup_velmora, which replaces it when run again.\n"
    "[Unit]\n"
    "Description=Velmora 3D: renews the desktop background every ten minutes\n"
    "\n"
    "[Timer]\n"
    "OnStartupSec=30s\n"
    "OnUnitActiveSec=10min\n"
    "AccuracySec=1min\n"
    "Persistent=false\n"
    "\n"
    "[Install]\n"
    "WantedBy=timers.target\n";

// The program's path as the first word of ExecStart. systemd expands
// specifiers ('%') in the whole line, so each is doubled; variables ('$')
// are not expanded in the program's path and stay. A path with a space is one
// word only in double quotes, which a path systemd takes never holds itself.
std::string ExecStartProgram(const std::string& path) {
  std::string word;
  for (const char c : path) {
    word += c;
    if (c == '%') word += '%';
  }
  return path.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

bool WriteUnit(const std::string& folder, const char* name, std::initializer_list<std::string_view> pieces,
               std::string* failedName) {
  if (ReplaceFile(folder + "/" + name, pieces, 0644, ReplacedFileMode::Set) == FileReplaceResult::Replaced) {
    return true;
  }
  std::fprintf(stderr, "setup_velmora: cannot write %s/%s: %s\n", folder.c_str(), name, std::strerror(errno));
  *failedName = name;
  return false;
}

}  // namespace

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

bool WriteWallpaperUnits(const std::string& programPath, std::string* failedName) {
  *failedName = WALLPAPER_SERVICE_NAME;
  if (!SystemdTakesProgramPath(programPath)) {
    std::fprintf(stderr,
                 "setup_velmora: systemd cannot start %s: a program's path must be UTF-8 without quotes, "
                 "backslashes or control characters\n",
                 programPath.c_str());
    return false;
  }
  const std::string folder = UserUnitFolder();
  const std::string wants = folder + "/" + WALLPAPER_TIMER_WANTS_FOLDER;
  if (folder.empty()) {
    std::fprintf(stderr, "setup_velmora: no home folder to keep the systemd units in\n");
    return false;
  }
  if (!MakeFolderChain(wants, 0777)) {
    std::fprintf(stderr, "setup_velmora: cannot make the folder %s\n", wants.c_str());
    return false;
  }
  // The link comes last, so that it never names a timer that is not there.
  if (!WriteUnit(folder, WALLPAPER_SERVICE_NAME, {SERVICE_HEAD, ExecStartProgram(programPath), SERVICE_TAIL},
                 failedName) ||
      !WriteUnit(folder, WALLPAPER_TIMER_NAME, {TIMER_TEXT}, failedName)) {
    return false;
  }
  const std::string link = wants + "/" + WALLPAPER_TIMER_NAME;
  if (!ReplaceSymbolicLink(link, std::string("../") + WALLPAPER_TIMER_NAME)) {
    std::fprintf(stderr, "setup_velmora: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    *failedName = std::string(WALLPAPER_TIMER_WANTS_FOLDER) + "/" + WALLPAPER_TIMER_NAME;
    return false;
  }
  return true;
}
