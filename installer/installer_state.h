// The installer's per-process record: what the wizard chose and what the
// steps after it found. The dialog thread writes it; the conversion worker
// only reads it, after the extraction has finished.
#pragma once

#include <string>

enum InstallerLanguage : unsigned {
  INSTALLER_ENGLISH = 0,
  INSTALLER_RUSSIAN = 1,
};

struct InstallerState {
  InstallerLanguage language = INSTALLER_ENGLISH;
  // Where the data files go; ends in the path separator once the user
  // pressed Install.
  std::string installFolder;
  // Where the screen-saver program was written (set by the extraction).
  std::string screenSaverPath;
  bool extractionSucceeded = false;
  // Whether the hand-over opens the screen-saver settings at the end; an
  // unattended installation never opens a window.
  bool openScreenSaverSettings = true;
  // Whether velmora-wallpaper renews the desktop's background from the
  // user's systemd timer once the installation is complete.
  bool useAsWallpaper = false;
  // After how many minutes without input velmora-idle, started at login,
  // starts the screen saver; 0 when it is not to be started.
  int idleMinutes = 0;
};
