// The screen saver on Windows: the scene and the configuration dialog handed
// to the Win32 host, which reads the screen-saver command line (/s, /p, /c)
// and runs the mode it asks for; the display switches on it are the
// program's own.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/system/system.h"
#include "platform/win32/dialog_win32.h"
#include "platform/win32/host_win32.h"
#include "platform/win32/wide_text.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

constexpr char USAGE[] =
    "usage: Velmora.scr [/s | /p HWND | /c] [--no-stars] [--no-panel] [--no-clouds] [--no-day-night]\n"
    "                   [--city-lights | --no-city-lights]\n"
    "The Velmora screen saver: the Earth lit where the Sun stands now, the stars, and the Sun's and the Moon's\n"
    "rise and set for your place.\n"
    "  /s              full screen on every monitor; a key, a click or moving the mouse ends it\n"
    "  /p HWND         a preview inside the window HWND, as the screen-saver settings show it\n"
    "  /c              the configuration dialog (also with no argument)\n"
    "  --no-stars, --no-panel, --no-clouds, --no-day-night\n"
    "                  leave that part out of the picture for this run, whatever the settings say\n"
    "  --city-lights, --no-city-lights\n"
    "                  the lights of the cities on the night side on or off for this run\n"
    "  /?, --help      this text\n"
    "Exit status: 0 ended, 1 it could not run, 2 a malformed command line.\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "/?") == 0 || std::strcmp(argv[i], "-?") == 0 || std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "-h") == 0) {
      return true;
    }
  }
  return false;
}

// A program of the desktop has no console of its own: the text goes where
// its output was sent, else to the console it was started from, else into a
// message box.
void ShowUsage() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    WriteUtf8Text(stdout, USAGE);
    std::fflush(stdout);
    return;
  }
  FILE* console = nullptr;
  if (AttachConsole(ATTACH_PARENT_PROCESS) && freopen_s(&console, "CONOUT$", "w", stdout) == 0) {
    WriteUtf8Text(stdout, USAGE);
    std::fflush(stdout);
    return;
  }
  std::wstring text;
  if (WideFromUtf8(USAGE, &text)) MessageBoxW(nullptr, text.c_str(), L"Velmora.scr", MB_OK | MB_ICONINFORMATION);
}

bool RunConfigurationDialog(int* /*argc*/, char*** /*argv*/) {
  SetDialogPictures(FindScreenSaverPicture);
  RunWin32Dialog(ConfigDialogTemplate(), ConfigDialogHandler());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    ShowUsage();
    return 0;
  }
  TakeDisplaySwitches(&argc, argv);
  SetHostProgram({ProvideSceneConfig, RunConfigurationDialog});
  return RunWin32Host(argc, argv);
}
