// The installer's two dialogs: the main dialog, where the user picks the
// language, the folder (made there) and whether Velmora also becomes the
// desktop background, and the progress dialog, which extracts the payload,
// has a worker thread convert the textures and ends with the settings, the
// hand-over, the menu entry, the background's systemd units when chosen, and
// the final message. The same handlers run on the desktop and, for an
// unattended installation, on the backend without a display.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "installer/installer_state.h"
#include "platform/dialogs/dialog.h"

// Timers of the progress dialog.
inline constexpr int TIMER_PROGRESS_RUNS_ROUND = 1;
inline constexpr int TIMER_EXTRACT = 2;
inline constexpr int TIMER_START_CONVERSION = 3;

// The longest folder the user may type: a '/' is added, and the folder
// creation takes at most MAX_FOLDER_PATH_LENGTH characters.
inline constexpr size_t MAX_TYPED_FOLDER_LENGTH = 262;

enum class InstallerOutcome {
  Running,
  Complete,     // "Setup is complete"
  NotComplete,  // "Setup is not complete"
  Interrupted,  // "Setup is interrupted"
};

// One installation: what the dialogs chose and found, and the worker.
struct InstallerRun {
  InstallerState state;
  std::string welcomeText;  // painted by the main dialog, in its code page
  std::thread worker;
  std::atomic<bool> cancelled{false};
  bool allTexturesConverted = false;  // written by the worker before it hands over
  InstallerOutcome outcome = InstallerOutcome::Running;
};

// The worker's job: turns the four texture JPEGs of `folder` (ending in '/')
// into BMP files and deletes each JPEG whatever became of it. Stops before
// the next texture once `stop` is set. True when all four were converted;
// each failure is said on stderr.
bool ConvertInstalledTextures(const std::string& folder, const std::atomic<bool>& stop);

// The folder typed for an installation, taken as Install takes it: made
// absolute, no longer than the folder creation takes, one systemd can start
// the background's program from when `useAsWallpaper`, and then made with
// every parent it lacks, before anything else is written. False, with the
// message that says why (the installer's text in its current language and
// code page, naming the folder) in *refusal, when it cannot be taken.
bool TakeInstallFolder(const std::string& typed, bool useAsWallpaper, std::string* folder, std::string* refusal);

// Whether the installer starts in Russian for this Windows locale id: the
// languages of the former Soviet republics that read Russian.
bool PrefersRussian(unsigned localeId);

DialogHandler MainDialogHandler(InstallerRun* run);
DialogHandler ProgressDialogHandler(InstallerRun* run);

// After the progress dialog has closed: waits for the worker to end once it
// has handed its last step over.
void FinishInstallerRun(InstallerRun* run);
