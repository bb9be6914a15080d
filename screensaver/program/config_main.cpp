// velmora-config, the screen saver's configuration dialog as a program of
// its own, installed beside the screen saver, which becomes it for its
// configuration mode: only this program loads the dialogs' toolkit. It
// takes the screen saver's command line and reads nothing of it but the
// toolkit's own options.
#include <cstdio>
#include <string>

#include "common/installed_files.h"
#include "common/xscreensaver_file.h"
#include "platform/dialogs/dialog_gtk.h"
#include "platform/system/system.h"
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
  const size_t nameStart = packaged.rfind('/') + 1;
  if (RunningProgramPath() != packaged.substr(0, nameStart) + CONFIGURATION_PROGRAM_NAME) return;
  AddVelmoraToUsersXScreenSaverFile(packaged.substr(nameStart), XScreenSaverChoice::KeepTheUsers);
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitGtkDialogs(&argc, &argv)) {
    std::fprintf(stderr, "%s: no display to show the configuration dialog on\n", CONFIGURATION_PROGRAM_NAME);
    return 1;
  }
  ListPackagedSaverForTheDaemon();
  SetDialogPictures(FindScreenSaverPicture);
  RunGtkDialog(ConfigDialogTemplate(), ConfigDialogHandler());
  return 0;
}
