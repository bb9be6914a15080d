// What setup tells the system besides writing its files, and how
// `setup_velmora --uninstall` takes it back. Linux (uninstall_system.cpp):
// xscreensaver's choice in ~/.xscreensaver, the desktop background's systemd
// units, the menu entry and the settings file. Windows
// (uninstall_system_win32.cpp): the current user's screen saver, the entry in
// Apps & features with the copy of setup it runs, and the settings key.
#pragma once

#include <string>

#include "installer/installer_state.h"
#include "installer/uninstall_account.h"

// Called by the hand-over before it makes Velmora the screen saver: keeps in
// the settings which one the system ran until then, so that uninstalling puts
// it back. When that is Velmora already (setup run again), what was kept
// before stays.
void RememberScreenSaverBefore();

// Gives the system back the screen saver remembered at installation, when
// Velmora is still the one it runs; a choice the user made since stays. Linux:
// Velmora's entry leaves the programs list, every other byte of the file
// kept.
void PutBackScreenSaver(UninstallAccount* account);

// Removes what setup registered beyond the files of the install folder:
// Linux the background's units and the link that enables the timer (a unit
// the user masked is kept), the menu entry and the entry that starts
// velmora-idle at login; Windows the Apps & features entry and the copy of
// setup in `installFolder` that it runs.
void RemoveSystemEntries(const std::string& installFolder, UninstallAccount* account);

// Removes the settings: Linux the settings file (the folder too when nothing
// else is in it), Windows the key SOFTWARE\Quorvane\Velmora.
void RemoveSettings(UninstallAccount* account);

#ifdef _WIN32
// Where Windows keeps the current user's screen saver: the program's path and
// whether it runs at all.
inline constexpr wchar_t DESKTOP_KEY[] = L"Control Panel\\Desktop";
inline constexpr wchar_t SCREEN_SAVER_VALUE[] = L"SCRNSAVE.EXE";
inline constexpr wchar_t SCREEN_SAVER_ACTIVE_VALUE[] = L"ScreenSaveActive";

// The name of setup's copy in the install folder, which Apps & features runs.
inline constexpr char SETUP_COPY_NAME[] = "setup_velmora.exe";

// Keeps a copy of the running setup in the install folder and lists Velmora
// in the current user's Apps & features, its uninstall command running that
// copy with --uninstall. False, with the reason on stderr, when either fails.
bool RegisterUninstaller(const InstallerState& state);
#endif
