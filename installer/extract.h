// Writing the payload out: the screen-saver program into the first folder of
// ScreenSaverFolders (installer/install_folder.h) that takes it, the programs
// that find it beside themselves there too, every other file into the
// install folder, with the progress dialog advancing one step a file.
#pragma once

#include <string>
#include <string_view>

#include "installer/installer_state.h"
#include "platform/dialogs/dialog.h"

// The longest folder path that EnsureDirectory takes, trailing '/' included.
inline constexpr size_t MAX_FOLDER_PATH_LENGTH = 263;

// Makes the folder (its path ends in the separator) and every parent it
// lacks, the outermost first. True when the folder exists afterwards. A path
// longer than MAX_FOLDER_PATH_LENGTH is refused with a line on stderr, and
// nothing is made.
bool EnsureDirectory(const std::string& folder);

// The number of payload files, as string PAYLOAD_COUNT_STRING_ID gives it; 0
// when it is no number.
int PayloadFileCount();

// Whether the payload holds a file of that name: the Windows payload has no
// velmora-wallpaper, so that setup there offers no desktop background.
bool PayloadCarriesFile(std::string_view name);

// The box for a file that cannot be created, owned by the dialog: "Can't
// write file NAME" in the installer's language.
void ReportFileNotCreated(Dialog* dialog, const std::string& name);

// Writes every payload file in turn, each replacing any file of its name as a
// whole (a symbolic link in its place stays, and the file it names is
// replaced); the programs get mode 0755, the others 0644. A city list the user
// changed in the install folder is first kept as the user's copy
// (KeepEditedCityList, common/installed_files.h). Sets the dialog's
// progress bar (PROGRESS_BAR) after each file and keeps the screen saver's path in
// state->screenSaverPath. False, leaving the files written so far, when the
// install folder cannot be made (no message), a file cannot be created there
// (a "Can't write file NAME" box owned by the dialog), not written whole, or a
// changed city list cannot be kept (no message).
bool ExtractPayload(Dialog* progressDialog, InstallerState* state);
