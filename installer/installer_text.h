// Every text the installer shows, in English and in Russian, as Windows-1251
// bytes looked up by key. The table has the shape of the screen saver's own:
// slot = key + language offset.
#pragma once

#include <cstddef>

#include "installer/installer_state.h"

enum InstallerTextKey : int {
  INSTALLER_TEXT_CANCEL = 1,
  INSTALLER_TEXT_VERSION = 5,
  INSTALLER_TEXT_BROWSE = 6,
  INSTALLER_TEXT_INSTALL = 7,
  INSTALLER_TEXT_LANGUAGE = 8,
  INSTALLER_TEXT_CAPTION = 9,               // the caption of both dialogs
  INSTALLER_TEXT_WELCOME = 10,              // painted by the main dialog
  INSTALLER_TEXT_FOLDER_LABEL = 11,
  INSTALLER_TEXT_CANCEL_QUESTION = 12,
  INSTALLER_TEXT_MAKER = 13,
  INSTALLER_TEXT_COPYING = 14,
  INSTALLER_TEXT_UNPACKING = 15,
  INSTALLER_TEXT_FOLDER_PICKER_TITLE = 16,
  INSTALLER_TEXT_CANNOT_WRITE_FILE = 17,    // followed by a space and the file's name
  INSTALLER_TEXT_SETUP_NOT_COMPLETE = 20,
  INSTALLER_TEXT_SETUP_INTERRUPTED = 21,
  INSTALLER_TEXT_SETUP_COMPLETE = 22,
  INSTALLER_TEXT_FOLDER_TOO_LONG = 23,      // a typed folder the folder creation cannot take
  INSTALLER_TEXT_FOLDER_MISSING = 24,       // the folder field is empty
  INSTALLER_TEXT_WALLPAPER = 25,            // the check box for the desktop background
  INSTALLER_TEXT_FOLDER_NOT_FOR_WALLPAPER = 26,  // a folder whose path systemd cannot start a program from
  INSTALLER_TEXT_CANNOT_HAND_OVER = 27,     // followed by a space and where the system's setting is
  INSTALLER_TEXT_WALLPAPER_UNIT_MASKED = 28,  // followed by a space and the masked unit's name
  INSTALLER_TEXT_CANNOT_MAKE_FOLDER = 29,   // followed by a space, the folder, a new line and the reason
  INSTALLER_TEXT_NO_FOLDER_NAME = 30,       // followed by a space, the name typed, a new line and the reason
  INSTALLER_TEXT_FORBIDDEN_CHARACTERS = 31,  // the reasons, each a sentence of its own
  INSTALLER_TEXT_NO_STARTING_FOLDER = 32,
  INSTALLER_TEXT_NO_PERMISSION = 33,
  INSTALLER_TEXT_FILE_IN_THE_WAY = 34,
  INSTALLER_TEXT_PATH_MISSING = 35,
  INSTALLER_TEXT_READ_ONLY_DISK = 36,
  INSTALLER_TEXT_DISK_FULL = 37,
  INSTALLER_TEXT_NAME_TOO_LONG = 38,
  INSTALLER_TEXT_NAME_REFUSED = 39,
  INSTALLER_TEXT_SYSTEM_ERROR = 40,         // followed by a space and the error's number
  INSTALLER_TEXT_CANNOT_WRITE_SETTINGS = 41,  // followed by a space and where the settings are
  INSTALLER_TEXT_IDLE = 42,                 // the check box for starting the screen saver when idle
  // The uninstallation's account, one line for each thing, each text followed
  // by a space and what it names.
  INSTALLER_TEXT_REMOVED = 60,
  INSTALLER_TEXT_CANNOT_REMOVE = 61,        // then ": " and the reason
  INSTALLER_TEXT_KEPT_PLACES = 62,          // the user's own city list
  INSTALLER_TEXT_KEPT_FOLDER = 63,          // a folder that holds files setup did not write
  INSTALLER_TEXT_KEPT_MASKED_UNIT = 64,
  INSTALLER_TEXT_KEPT_SETTINGS = 65,        // kept for another run, since something was not removed
  INSTALLER_TEXT_SCREEN_SAVER_RESTORED = 66,  // where the system's choice is
  INSTALLER_TEXT_SCREEN_SAVER_LEFT = 67,      // where the user's later choice is
  INSTALLER_TEXT_UNINSTALL_COMPLETE = 68,
  INSTALLER_TEXT_UNINSTALL_NOT_COMPLETE = 69,
  INSTALLER_TEXT_REMOVED_FROM = 70,         // the screen saver's entry, from where the system keeps it
  INSTALLER_TEXT_REMOVED_AT_RESTART = 71,   // a running program's file, deleted when the system restarts
};

inline constexpr int INSTALLER_TEXT_KEY_COUNT = 100;

// Language offsets: slot = key + offset.
inline constexpr int INSTALLER_TEXT_RUSSIAN = 0;
inline constexpr int INSTALLER_TEXT_ENGLISH = 100;

// The caption of every message box the installer shows, in either language.
inline constexpr char INSTALLER_MESSAGE_CAPTION[] = "Velmora 3D";

struct InstallerTextTable {
  const char* slots[2 * INSTALLER_TEXT_KEY_COUNT];  // null where there is no text
  int languageOffset;                               // INSTALLER_TEXT_RUSSIAN until a language is chosen
};

extern InstallerTextTable installerTextTable;

// Where a looked-up text is handed out; it holds one text at a time.
inline constexpr size_t INSTALLER_TEXT_SCRATCH_SIZE = 400;
extern char installerTextScratch[INSTALLER_TEXT_SCRATCH_SIZE];

// Fills every slot anew (the main dialog calls it each time it opens). The
// language chosen stays as it was.
void BuildInstallerTextTable();

// Chooses the language of the look-ups that follow.
void SelectInstallerTextLanguage(InstallerLanguage language);

// Copies the key's text in the current language into installerTextScratch,
// cut to fit and terminated, and returns the scratch buffer. A key without a
// text, or outside 0..99, gives the empty text.
const char* GetInstallerText(int key);
