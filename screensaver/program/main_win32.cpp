// The screen saver on Windows: the scene and the configuration dialog handed
// to the Win32 host, which reads the screen-saver command line (/s, /p, /c)
// and runs the mode it asks for; the display switches on it are the
// program's own.
#include "platform/host/host.h"
#include "platform/win32/dialog_win32.h"
#include "platform/win32/host_win32.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

bool RunConfigurationDialog(int* /*argc*/, char*** /*argv*/) {
  SetDialogPictures(FindScreenSaverPicture);
  RunWin32Dialog(ConfigDialogTemplate(), ConfigDialogHandler());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TakeDisplaySwitches(&argc, argv);
  SetHostProgram({ProvideSceneConfig, RunConfigurationDialog});
  return RunWin32Host(argc, argv);
}
