#include "installer/unattended.h"

#include <cstdio>
#include <vector>

#include "base/codepage.h"
#include "common/crt_locale.h"
#include "installer/extract.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "installer/wallpaper_units.h"
#include "installer/wizard.h"
#include "platform/dialogs/dialog_memory.h"

namespace {

// How long the driver waits for the worker before it moves the bar on, as the
// desktop's timer would.
constexpr int WORKER_WAIT_MILLISECONDS = 100;

// A text of the installer's, whose messages break lines with "\n\r", as a
// terminal or a log file takes it.
void PrintText(FILE* stream, const std::string& text) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, text, &utf8);
  for (size_t at; (at = utf8.find("\n\r")) != std::string::npos;) utf8.erase(at + 1, 1);
  std::fprintf(stream, "%s\n", utf8.c_str());
  std::fflush(stream);
}

// Prints what the dialog showed since the last call: each new progress text,
// the bar's steps while files are copied (not its running round while the
// textures are converted) and every message box, in the order they came.
void PrintNews(Dialog* dialog, bool copying, size_t* seen) {
  const std::vector<DialogCall>& calls = MemoryDialogCalls(dialog);
  for (; *seen < calls.size(); ++*seen) {
    const DialogCall& call = calls[*seen];
    if ((call.function == "SetItemText" && call.controlId == PROGRESS_TEXT) || call.function == "ShowMessageBox") {
      PrintText(stdout, call.text);
    } else if (copying && call.function == "SetProgressPosition" && call.controlId == PROGRESS_BAR && call.number > 0) {
      std::printf("  %d%%\n", call.number);
    }
  }
}

}  // namespace

bool RunUnattendedInstall(const std::string& typedFolder, InstallerLanguage language, bool useAsWallpaper,
                          int idleMinutes) {
  BuildInstallerTextTable();
  SelectInstallerTextLanguage(language);
  SetCrtLocale(language == INSTALLER_RUSSIAN ? "Russian" : "English");
  if (useAsWallpaper && !PayloadCarriesFile(WALLPAPER_PROGRAM_NAME)) {
    std::fprintf(stderr, "setup_velmora: this installer carries no %s; --wallpaper is for the Linux installer\n",
                 WALLPAPER_PROGRAM_NAME);
    return false;
  }
  if (idleMinutes > 0 && !PayloadCarriesFile(IDLE_PROGRAM_NAME)) {
    std::fprintf(stderr, "setup_velmora: this installer carries no %s; --idle is for the Linux installer\n",
                 IDLE_PROGRAM_NAME);
    return false;
  }
  std::string folder, refusal;
  if (!TakeInstallFolder(typedFolder, useAsWallpaper, &folder, &refusal)) {
    PrintText(stderr, refusal);
    return false;
  }
  InstallerRun run;
  run.state.language = language;
  run.state.openScreenSaverSettings = false;
  run.state.installFolder = folder;
  run.state.useAsWallpaper = useAsWallpaper;
  run.state.idleMinutes = idleMinutes;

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
    // What is left runs while the worker converts: the bar's round.
    if (!FireTimer(dialog, TIMER_PROGRESS_RUNS_ROUND)) break;
  }
  PrintNews(dialog, false, &seen);
  CloseMemoryDialog(dialog);
  FinishInstallerRun(&run);
  return run.outcome == InstallerOutcome::Complete;
}
