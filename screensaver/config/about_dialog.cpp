/*
 * Sets the About dialog's texts once at its start, then acts on its buttons by control id;
 * AboutDialogHandler ties both callbacks together for whoever opens the dialog.
 */
#include "screensaver/config/about_dialog.h"

#include <string>

#include "common/maker.h"
#include "platform/system/system.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/config_dialog.h"

namespace {

// The product's name in quotes is the subject of the new message.
std::string MakerMailLink() { return std::string("mailto:") + MAKER_MAIL_ADDRESS + "?Subject=\"Velmora\""; }

void InitAboutDialog(Dialog* dialog, void*) {
  SetDialogTitle(dialog, UiTextString(UI_TEXT_ABOUT_TITLE));
  SetDialogItemUiText(dialog, ABOUT_MAKER_LINE, UI_TEXT_ABOUT_MAKER);
  SetDialogItemUiText(dialog, ABOUT_DOWNLOAD_LINE, UI_TEXT_DOWNLOAD_MORE);
}

// Neither the context pointer nor the notification kind is looked at: the control id alone picks
// the action.
void OnAboutCommand(Dialog* dialog, void*, int controlId, DialogNotification) {
  switch (controlId) {
    case kCommandOk:
    case kCommandCancel:
      // OK and Cancel both close the dialog, each passing its own id.
      EndDialog(dialog, controlId);
      break;
    case ABOUT_WEB_BUTTON:
      // No EndDialog here or for mail, so the dialog stays open after either button.
      OpenWithShell(MAKER_WEB_ADDRESS);
      break;
    case ABOUT_MAIL_BUTTON:
      OpenWithShell(MakerMailLink());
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
