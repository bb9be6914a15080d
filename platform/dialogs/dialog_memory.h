// A backend without a display: the dialog's controls exist as state only,
// every call of the handler is logged, message boxes and folder pickers are
// answered from a script, and the test plays the user through the drivers
// below. Handlers run on it exactly as on the desktop.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/dialogs/dialog.h"

// One call the handler made: the function's name as in dialog.h, the control
// (or timer) id, and its text or number argument where it has one.
struct DialogCall {
  std::string function;
  int controlId = 0;
  std::string text;
  int number = 0;
};

struct FolderAnswer {
  bool picked = false;
  std::string folder;  // in the dialog's code page
};

struct PaintedText {
  std::string text;
  PixelRect rect;
  PaintFont font;
  TextAlign align = TextAlign::Left;
};

// Shared by a dialog and the dialogs it opens. Answers are taken from the
// front; a box with no answer left is answered as if closed. A nested modal
// dialog is built, initialised and handed to driveChild, and ends with
// kCommandCancel when the driver leaves it open (or there is none).
struct MemoryDialogScript {
  std::deque<MessageAnswer> messageAnswers;
  std::deque<FolderAnswer> folderAnswers;
  std::vector<MessageBoxRequest> messageBoxes;  // every box shown, in order
  std::vector<std::string> folderPickerTitles;
  void (*driveChild)(Dialog* child, void* context) = nullptr;
  void* driveChildContext = nullptr;
};

// Builds the dialog and runs the handler's init. The dialog stays until
// CloseMemoryDialog, also after it ended. `script` must outlive it.
Dialog* OpenMemoryDialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler,
                         MemoryDialogScript* script);
void CloseMemoryDialog(Dialog* dialog);

// Whether the handler ended the dialog, and with which result.
bool MemoryDialogEnded(const Dialog* dialog, int* result);
const std::vector<DialogCall>& MemoryDialogCalls(const Dialog* dialog);
void ClearMemoryDialogCalls(Dialog* dialog);
bool IsMemoryDialogVisible(const Dialog* dialog);
bool IsControlEnabled(const Dialog* dialog, int controlId);
// The control the handler last gave the focus (FocusControl); 0 before.
int FocusedMemoryControl(const Dialog* dialog);
bool IsControlVisible(const Dialog* dialog, int controlId);

// The user's actions. Each refuses (false, nothing sent) a control that is
// missing, of another kind, disabled or hidden, or a dialog that has ended.
// A click toggles a check box before the handler hears of it.
bool ClickControl(Dialog* dialog, int controlId);
// Esc or the close box: kCommandCancel.
bool PressEscape(Dialog* dialog);
// Replaces the text of an edit field or a list's edit field, sets its
// modified flag and sends EditChanged.
bool TypeIntoControl(Dialog* dialog, int controlId, std::string_view text);
// The same with UTF-8, as a desktop toolkit hands typed text over: characters
// the dialog's code page lacks arrive as '?' and mark the text unstorable.
bool TypeUnicodeIntoControl(Dialog* dialog, int controlId, std::string_view utf8);
// Selects a row of a list and sends SelectionChanged.
bool PickListRow(Dialog* dialog, int controlId, int index);
// Delivers the timer once if it is running.
bool FireTimer(Dialog* dialog, int timerId);
bool IsTimerRunning(const Dialog* dialog, int timerId, int* periodMilliseconds);
// Waits up to `milliseconds` for a worker thread's CallOnDialogThread; true
// when one is waiting. RunDialogThreadCalls then runs what waits, as the
// desktop's main loop would.
bool WaitForDialogThreadCall(Dialog* dialog, int milliseconds);
void RunDialogThreadCalls(Dialog* dialog);
// Runs the handler's paint callback and returns what it drew.
std::vector<PaintedText> PaintMemoryDialog(Dialog* dialog);
// Whether the dialog was invalidated since it was last painted.
bool MemoryDialogNeedsPaint(const Dialog* dialog);
