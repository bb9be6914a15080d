// The screen saver: the scene and the configuration dialog handed to the X11
// host, which reads the command line and runs the mode it asks for; the
// display switches on it are the program's own.
#include <string>

#include "common/xscreensaver_file.h"
#include "platform/dialogs/dialog_gtk.h"
#include "platform/host/host.h"
#include "platform/system/system.h"
#include "platform/x11/host_x11.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

// No package may write a user's ~/.xscreensaver, and the daemon lists only
// the programs named there: the packaged screen saver's configuration dialog
// ("Velmora settings" in the menu) adds it to the list, by the name the
// daemon finds in its own folder of programs, and leaves the user's choice of
// screen saver alone.
void ListPackagedSaverForTheDaemon() {
  const std::string packaged = VELMORA_PACKAGED_SAVER_PATH;
  if (RunningProgramPath() != packaged) return;
  AddVelmoraToUsersXScreenSaverFile(packaged.substr(packaged.rfind('/') + 1), XScreenSaverChoice::KeepTheUsers);
}

bool RunConfigurationDialog(int* argc, char*** argv) {
  if (!InitGtkDialogs(argc, argv)) return false;
  ListPackagedSaverForTheDaemon();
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
