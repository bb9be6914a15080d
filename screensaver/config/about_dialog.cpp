#include "screensaver/config/about_dialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/maker.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/config_dialog.h"

extern char** environ;

namespace {

// Openers that were started and not yet waited for. The dialog never waits
// for one to finish (a browser may stay in the foreground of its opener), so
// they are collected whenever another is started.
std::vector<pid_t> runningOpeners;

void CollectFinishedOpeners() {
  std::vector<pid_t> stillRunning;
  for (const pid_t opener : runningOpeners) {
    if (waitpid(opener, nullptr, WNOHANG) == 0) stillRunning.push_back(opener);
  }
  runningOpeners = stillRunning;
}

// Hands the target to the desktop's opener; with none installed nothing
// happens, and the dialog stays as it is.
void OpenWithDesktop(const std::string& target) {
  CollectFinishedOpeners();
  std::string program = "xdg-open";
  std::string argument = target;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t opener = 0;
  if (posix_spawnp(&opener, program.c_str(), nullptr, nullptr, arguments, environ) == 0) {
    runningOpeners.push_back(opener);
  }
}

// The product's name in quotes is the subject of the new message.
std::string MakerMailLink() { return std::string("mailto:") + MAKER_MAIL_ADDRESS + "?Subject=\"Velmora\""; }

void InitAboutDialog(Dialog* dialog, void*) {
  SetDialogTitle(dialog, UiTextString(UI_TEXT_ABOUT_TITLE));
  SetDialogItemUiText(dialog, ABOUT_MAKER_LINE, UI_TEXT_ABOUT_MAKER);
  SetDialogItemUiText(dialog, ABOUT_DOWNLOAD_LINE, UI_TEXT_DOWNLOAD_MORE);
}

void OnAboutCommand(Dialog* dialog, void*, int controlId, DialogNotification) {
  switch (controlId) {
    case kCommandOk:
    case kCommandCancel:
      EndDialog(dialog, controlId);
      break;
    case ABOUT_WEB_BUTTON:
      OpenWithDesktop(MAKER_WEB_ADDRESS);
      break;
    case ABOUT_MAIL_BUTTON:
      OpenWithDesktop(MakerMailLink());
      break;
    default:
      break;
  }
}

}  // namespace

DialogHandler AboutDialogHandler() {
  DialogHandler handler;
  handler.init = InitAboutDialog;
  handler.command = OnAboutCommand;
  return handler;
}
