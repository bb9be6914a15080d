// Installing without a display or questions: the progress dialog's sequence
// run on the backend without a display, its texts and messages printed.
#pragma once

#include <string>

#include "installer/installer_state.h"

// Installs into `folder` (made absolute as AbsoluteInstallFolder does; an
// empty one is refused) in `language`, with `useAsWallpaper` sets up the
// desktop background's systemd units, and with `idleMinutes` above 0 has
// velmora-idle start at login to start the screen saver after that many
// minutes without input, printing the progress texts and the final message
// on stdout and problems on stderr. True only when the installation is
// complete.
bool RunUnattendedInstall(const std::string& folder, InstallerLanguage language, bool useAsWallpaper,
                          int idleMinutes);
