// The screen saver: the scene and the configuration dialog handed to the X11
// host, which reads the command line and runs the mode it asks for; the
// display switches on it are the program's own.
#include "platform/dialogs/dialog_gtk.h"
#include "platform/host/host.h"
#include "platform/x11/host_x11.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

bool RunConfigurationDialog(int* argc, char*** argv) {
  if (!InitGtkDialogs(argc, argv)) return false;
  SetDialogPictures(FindScreenSaverPicture);
  RunGtkDialog(ConfigDialogTemplate(), ConfigDialogHandler());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TakeDisplaySwitches(&argc, argv);
  SetHostProgram({ProvideSceneConfig, RunConfigurationDialog});
  return RunX11Host(argc, argv);
}
