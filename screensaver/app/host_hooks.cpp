/*
 * Registers the scene's callbacks with the host and, separately, shows the configuration dialog
 * through GTK.
 */
#include "screensaver/app/host_hooks.h"

#include "platform/dialogs/dialog_gtk.h"
#include "platform/host/host.h"
#include "screensaver/app/scene.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

HostConfig ProvideHostConfig() {
  SetStartupCallback(StartScene);
  SetFrameCallback(DrawSceneFrame);
  return HostConfig{};
}

bool RunConfigurationDialog(int* argc, char*** argv) {
  // The dialog calls below depend on GTK being up, so a failed start returns before them.
  if (!InitGtkDialogs(argc, argv)) return false;
  SetDialogPictures(FindScreenSaverPicture);
  RunGtkDialog(ConfigDialogTemplate(), ConfigDialogHandler());
  return true;
}
