#include "installer/unattended.h"

#include <cstdio>
#include <vector>

#include "base/codepage.h"
#include "common/crt_locale.h"
#include "installer/extract.h"
#include "installer/install_folder.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "installer/wallpaper_units.h"
#include "installer/wizard.h"
#include "platform/dialogs/dialog_memory.h"
#include "platform/registry/registry.h"

namespace {

// How long the driver waits for the worker before it moves the bar on, as the
// desktop's timer would.
constexpr int WORKER_WAIT_MILLISECONDS = 100;

void PrintText(const std::string& text) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, text, &utf8);
  std::printf("%s\n", utf8.c_str());
  std::fflush(stdout);
}

// Prints what the dialog showed since the last call: each new progress text,
// the bar's steps while files are copied (not its running round while the
// textures are converted) and every message box, in the order they came.
void PrintNews(Dialog* dialog, bool copying, size_t* seen) {
  const std::vector<DialogCall>& calls = MemoryDialogCalls(dialog);
  for (; *seen < calls.size(); ++*seen) {
    const DialogCall& call = calls[*seen];
    if ((call.function == "SetItemText" && call.controlId == PROGRESS_TEXT) || call.function == "ShowMessageBox") {
      PrintText(call.text);
    } else if (copying && call.function == "SetProgressPosition" && call.controlId == PROGRESS_BAR && call.number > 0) {
      std::printf("  %d%%\n", call.number);
    }
  }
}

}  // namespace

bool RunUnattendedInstall(const std::string& typedFolder, InstallerLanguage language, bool useAsWallpaper) {
  std::string folder;
  if (!AbsoluteInstallFolder(typedFolder, &folder)) {
    std::fprintf(stderr,
                 "setup_velmora: \"%s\" is no folder to install into: its name holds characters that folder names "
                 "cannot have, or the home or current folder it starts from is unknown\n",
                 typedFolder.c_str());
    return false;
  }
  if (folder.size() - 1 > MAX_TYPED_FOLDER_LENGTH) {
    std::fprintf(stderr, "setup_velmora: the folder path is longer than %zu characters\n", MAX_TYPED_FOLDER_LENGTH);
    return false;
  }
  if (useAsWallpaper && !PayloadCarriesFile(WALLPAPER_PROGRAM_NAME)) {
    std::fprintf(stderr, "setup_velmora: this installer carries no %s; --wallpaper is for the Linux installer\n",
                 WALLPAPER_PROGRAM_NAME);
    return false;
  }
  if (useAsWallpaper && !SystemdTakesProgramPath(folder + WALLPAPER_PROGRAM_NAME)) {
    std::fprintf(stderr,
                 "setup_velmora: systemd cannot start a program in \"%s\": its path holds quotes, backslashes, "
                 "control characters or bytes that are not UTF-8; choose another folder for --wallpaper\n",
                 folder.c_str());
    return false;
  }
  InstallerRun run;
  run.state.language = language;
  run.state.openScreenSaverSettings = false;
  run.state.installFolder = folder;
  run.state.useAsWallpaper = useAsWallpaper;
  BuildInstallerTextTable();
  SelectInstallerTextLanguage(language);
  SetCrtLocale(language == INSTALLER_RUSSIAN ? "Russian" : "English");

  MemoryDialogScript script;
  Dialog* dialog = OpenMemoryDialog(ProgressDialogTemplate(), ProgressDialogHandler(&run), &script);
  size_t seen = 0;
  int ended = 0;
  while (!MemoryDialogEnded(dialog, &ended)) {
    PrintNews(dialog, false, &seen);
    if (FireTimer(dialog, TIMER_EXTRACT)) {
      PrintNews(dialog, true, &seen);
      continue;
    }
    if (FireTimer(dialog, TIMER_START_CONVERSION)) continue;
    if (WaitForDialogThreadCall(dialog, WORKER_WAIT_MILLISECONDS)) {
      RunDialogThreadCalls(dialog);
      continue;
    }
    if (FireTimer(dialog, TIMER_PROGRESS_RUNS_ROUND)) continue;
    // No step is pending: the settings could not be written, and the dialog
    // waits for the user to cancel.
    std::fprintf(stderr, "setup_velmora: cannot write the settings to %s\n", RegistryLocationText().c_str());
    PressEscape(dialog);
  }
  PrintNews(dialog, false, &seen);
  CloseMemoryDialog(dialog);
  FinishInstallerRun(&run);
  return run.outcome == InstallerOutcome::Complete;
}
