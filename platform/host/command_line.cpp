#include "platform/host/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// X resource ids have 29 bits.
constexpr unsigned long long LARGEST_RESOURCE_ID = 0x1FFFFFFF;

// A window id: hexadecimal after "0x", else decimal, never 0, nothing else.
bool ParseWindowId(const char* text, unsigned long* window) {
  if (text == nullptr) return false;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (base == 16 ? !std::isxdigit(first) : !std::isdigit(first)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, base);
  if (*end != '\0' || errno == ERANGE || value == 0 || value > LARGEST_RESOURCE_ID) return false;
  *window = static_cast<unsigned long>(value);
  return true;
}

bool IsOneOf(const char* argument, std::initializer_list<const char*> spellings) {
  return std::any_of(spellings.begin(), spellings.end(),
                     [argument](const char* spelling) { return std::strcmp(argument, spelling) == 0; });
}

// The letters of the Windows convention, "/s", "/p", "/c", in either case.
// Windows passes the configuration dialog's parent as "/c:HWND"; `withParent`
// accepts that form, whose parent means nothing here.
bool IsSlashLetter(const char* argument, char letter, bool withParent = false) {
  if (argument[0] != '/' || std::tolower(static_cast<unsigned char>(argument[1])) != letter) return false;
  return argument[2] == '\0' || (withParent && argument[2] == ':');
}

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

bool ParseHostCommandLine(int argc, char** argv, const HostEnvironment& environment, HostCommandLine* commandLine,
                          std::string* complaint) {
  bool configuration = false;
  bool root = false;
  bool fullScreen = false;
  bool testWindow = false;
  bool x11Asked = false;
  bool waylandAsked = false;
  unsigned long previewWindow = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (IsOneOf(argument, {"--config", "-config"}) || IsSlashLetter(argument, 'c', true)) {
      configuration = true;
    } else if (IsOneOf(argument, {"--root", "-root"})) {
      root = true;
    } else if (IsOneOf(argument, {"--fullscreen"}) || IsSlashLetter(argument, 's')) {
      fullScreen = true;
    } else if (IsOneOf(argument, {"--window"})) {
      testWindow = true;
    } else if (IsOneOf(argument, {"--x11"})) {
      x11Asked = true;
    } else if (IsOneOf(argument, {"--wayland"})) {
      waylandAsked = true;
    } else if (IsOneOf(argument, {"--window-id", "-window-id"}) || IsSlashLetter(argument, 'p')) {
      if (i + 1 == argc) {
        *complaint = std::string(argument) + " needs a window id";
        return false;
      }
      if (!ParseWindowId(argv[++i], &previewWindow)) {
        *complaint = "\"" + std::string(argv[i]) + "\" is not a window id";
        return false;
      }
    } else {
      *complaint = "unknown argument \"" + std::string(argument) +
                   "\" (known: --root, --window-id ID, --fullscreen, --window, --config, --x11, --wayland; "
                   "--help lists them all)";
      return false;
    }
  }
  if (x11Asked && waylandAsked) {
    *complaint = "--x11 and --wayland exclude each other";
    return false;
  }
  const char* saverWindow = environment.saverWindow;
  if (configuration) {
    commandLine->mode = HostMode::ConfigurationDialog;
  } else if (previewWindow != 0) {
    commandLine->mode = HostMode::Preview;
    commandLine->window = previewWindow;
  } else if (root || (saverWindow != nullptr && !fullScreen && !testWindow && !waylandAsked)) {
    commandLine->mode = HostMode::GivenWindow;
    if (saverWindow != nullptr && !ParseWindowId(saverWindow, &commandLine->window)) {
      *complaint = "XSCREENSAVER_WINDOW=\"" + std::string(saverWindow) + "\" is not a window id";
      return false;
    }
  } else {
    commandLine->mode = fullScreen ? HostMode::OwnFullScreen : HostMode::TestWindow;
  }

  const bool xWindowNamed = commandLine->mode == HostMode::GivenWindow || commandLine->mode == HostMode::Preview;
  if (waylandAsked && xWindowNamed) {
    *complaint = "--wayland cannot draw into an X window (--root, --window-id, XSCREENSAVER_WINDOW)";
    return false;
  }
  if (waylandAsked) {
    commandLine->host = HostKind::Wayland;
  } else if (x11Asked || xWindowNamed || !IsSet(environment.waylandDisplay)) {
    commandLine->host = HostKind::X11;
  } else {
    const bool ownWindowNeedsWayland = commandLine->mode == HostMode::OwnFullScreen || !IsSet(environment.x11Display);
    commandLine->host = ownWindowNeedsWayland ? HostKind::Wayland : HostKind::X11;
  }
  return true;
}

HostEnvironment ProcessHostEnvironment() {
  return {std::getenv("XSCREENSAVER_WINDOW"), std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY")};
}
