// setup_velmora --uninstall: takes back what setup did, without a window,
// saying what it does line by line (installer/uninstall_account.h).
#pragma once

#include "installer/installer_state.h"

// Puts back the screen saver the system ran before setup, removes what setup
// registered with the system, the screen-saver program, the files setup wrote
// into the install folder (the payload's and the converted textures; the
// folder found from the settings, else the default one), then the folder when
// nothing else is left in it, and last the settings. The user's own city
// lists that the settings name are kept unless `removePlaces`. When something
// cannot be removed the settings are kept too, so that a second run finds the
// rest. Speaks `language` when given, else the one the settings name. True
// when everything that was to go is gone.
bool RunUninstall(bool removePlaces, const InstallerLanguage* language);
