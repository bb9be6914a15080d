// The screen saver: the scene and the configuration dialog's program handed
// to the host the command line chooses, X11 or Wayland, which runs the mode it
// asks for; the display switches on it are the program's own.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/installed_files.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/system/system.h"
#include "platform/wayland/host_wayland.h"
#include "platform/x11/host_x11.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"

namespace {

constexpr char USAGE[] =
    "usage: Velmora.scr [--window | --fullscreen | --root | --window-id ID | --config] [--x11 | --wayland]\n"
    "                   [--no-stars] [--no-panel] [--no-clouds] [--no-day-night]\n"
    "                   [--city-lights | --no-city-lights]\n"
    "The Velmora screen saver: the Earth lit where the Sun stands now, the stars, and the Sun's and the Moon's\n"
    "rise and set for your place.\n"
    "  --window        in a window of its own (also with no argument)\n"
    "  --fullscreen    full screen: on a Wayland session on every output, else on the primary monitor;\n"
    "                  a key, a click or moving the mouse ends it (also /s)\n"
    "  --root          in the window a screen-saver daemon gives in XSCREENSAVER_WINDOW, else the root window\n"
    "  --window-id ID  a preview inside the window ID (also /p ID)\n"
    "  --config        the configuration dialog (also /c)\n"
    "  --x11, --wayland\n"
    "                  draw through that window system, whatever the session is (by default Wayland for\n"
    "                  --fullscreen when WAYLAND_DISPLAY is set, and for the window when DISPLAY is not)\n"
    "  --no-stars, --no-panel, --no-clouds, --no-day-night\n"
    "                  leave that part out of the picture for this run, whatever the settings say\n"
    "  --city-lights, --no-city-lights\n"
    "                  the lights of the cities on the night side on or off for this run\n"
    "  -h, --help      this text\n"
    "It ends on SIGTERM. Exit status: 0 ended, 1 it could not run, 2 a malformed command line.\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// This process becomes the dialog's program, with the same command line
// (its name included, which names the dialog's windows) and process id. The
// program is looked for only in this program's own folder, never on a search
// path that someone else could put a program of that name on.
bool RunConfigurationProgram(int* /*argc*/, char*** argv) {
  const std::string self = RunningProgramPath();
  if (self.empty()) {
    std::fputs("Velmora.scr: cannot find its own folder, which holds the configuration dialog\n", stderr);
    return false;
  }
  const std::string dialogProgram = self.substr(0, self.rfind('/') + 1) + CONFIGURATION_PROGRAM_NAME;
  execv(dialogProgram.c_str(), *argv);
  std::fprintf(stderr, "Velmora.scr: cannot start the configuration dialog %s: %s\n", dialogProgram.c_str(),
               std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  // A host that starts copies of the program starts them as it was started.
  const std::vector<char*> startArguments(argv, argv + argc + 1);
  TakeDisplaySwitches(&argc, argv);
  HostCommandLine commandLine;
  std::string complaint;
  if (!ParseHostCommandLine(argc, argv, ProcessHostEnvironment(), &commandLine, &complaint)) {
    std::fprintf(stderr, "Velmora.scr: %s\n", complaint.c_str());
    return 2;
  }
  SetHostProgram({ProvideSceneConfig, RunConfigurationProgram});
  if (commandLine.host == HostKind::Wayland) return RunWaylandHost(commandLine, argc, argv, startArguments.data());
  return RunX11Host(commandLine, argc, argv);
}
