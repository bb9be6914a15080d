#include "platform/dialogs/dialog_memory.h"

#include <chrono>
#include <map>

#include "platform/dialogs/dialog_internal.h"

namespace {

struct MemoryDialog {
  Dialog dialog;
  MemoryDialogScript* script = nullptr;
  std::vector<DialogCall> calls;
  std::map<int, int> timerPeriods;  // running timers by id
  bool needsPaint = true;
  int focusedControl = 0;  // the id FocusControl was last given, 0 before
  std::vector<PaintedText>* painted = nullptr;  // during PaintMemoryDialog
};

MemoryDialog* Memory(const Dialog* dialog) { return static_cast<MemoryDialog*>(dialog->backendData); }

// Windows' own dialog font at 96 dpi: 6-pixel average width, 13-pixel height.
void MemoryDialogUnitSize(const Dialog*, double* unitWidth, double* unitHeight) {
  *unitWidth = 6.0 / 4;
  *unitHeight = 13.0 / 8;
}

int RunMemoryChild(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  MemoryDialogScript* script = Memory(owner)->script;
  Dialog* child = OpenMemoryDialog(dialogTemplate, handler, script);
  if (!child->ended && script->driveChild != nullptr) script->driveChild(child, script->driveChildContext);
  if (!child->ended) DeliverCommand(child, kCommandCancel, DialogNotification::Clicked);
  if (!child->ended) EndDialog(child, kCommandCancel);
  const int result = child->result;
  CloseMemoryDialog(child);
  return result;
}

MessageAnswer ScriptedMessageBox(Dialog* owner, const MessageBoxRequest& request) {
  MemoryDialogScript* script = Memory(owner)->script;
  script->messageBoxes.push_back(request);
  if (script->messageAnswers.empty()) return AnswerForClosedBox(request.buttons);
  const MessageAnswer answer = script->messageAnswers.front();
  script->messageAnswers.pop_front();
  return answer;
}

bool ScriptedFolderPicker(Dialog* owner, std::string_view title, std::string* folder) {
  MemoryDialogScript* script = Memory(owner)->script;
  script->folderPickerTitles.emplace_back(title);
  if (script->folderAnswers.empty()) return false;
  const FolderAnswer answer = script->folderAnswers.front();
  script->folderAnswers.pop_front();
  if (answer.picked) *folder = answer.folder;
  return answer.picked;
}

bool RecordPaintedText(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
                       TextAlign align) {
  MemoryDialog* memory = Memory(paint->dialog);
  if (memory->painted == nullptr) return false;
  memory->painted->push_back({std::string(text), rect, font, align});
  return true;
}

const DialogBackend kMemoryBackend = {
    .controlChanged = [](Dialog*, ControlState*) {},
    .rowInserted = [](Dialog*, ControlState*, int) {},
    .rowDeleted = [](Dialog*, ControlState*, int) {},
    .rowsCleared = [](Dialog*, ControlState*) {},
    .focusRequested = [](Dialog* dialog,
                         ControlState* control) { Memory(dialog)->focusedControl = control->source->id; },
    .titleChanged = [](Dialog*) {},
    .visibilityChanged = [](Dialog*, bool) {},
    .ended = [](Dialog* dialog) { Memory(dialog)->timerPeriods.clear(); },
    .timerStarted = [](Dialog* dialog, int timerId,
                       int periodMilliseconds) { Memory(dialog)->timerPeriods[timerId] = periodMilliseconds; },
    .timerStopped = [](Dialog* dialog, int timerId) { Memory(dialog)->timerPeriods.erase(timerId); },
    .invalidated = [](Dialog* dialog) { Memory(dialog)->needsPaint = true; },
    .runChild = RunMemoryChild,
    .messageBox = ScriptedMessageBox,
    .pickFolder = ScriptedFolderPicker,
    .dialogUnitSize = MemoryDialogUnitSize,
    .paintText = RecordPaintedText,
    // The driver waits for the calls and runs them: WaitForDialogThreadCall.
    .callQueued = [](Dialog*) {},
};

// The control a user could act on now, if it is of one of the kinds.
ControlState* UsableControl(Dialog* dialog, int controlId, std::initializer_list<ControlKind> kinds) {
  ControlState* control = FindControl(dialog, controlId);
  if (dialog->ended || control == nullptr || !control->enabled || !control->visible) return nullptr;
  for (ControlKind kind : kinds) {
    if (control->source->kind == kind) return control;
  }
  return nullptr;
}

}  // namespace

Dialog* OpenMemoryDialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler,
                         MemoryDialogScript* script) {
  MemoryDialog* memory = new MemoryDialog;
  memory->script = script;
  Dialog* dialog = &memory->dialog;
  InitDialogRecord(dialog, dialogTemplate, handler, &kMemoryBackend);
  dialog->backendData = memory;
  dialog->callLog = &memory->calls;
  if (handler.init != nullptr) handler.init(dialog, handler.context);
  return dialog;
}

void CloseMemoryDialog(Dialog* dialog) {
  CloseDialogThreadCalls(dialog);
  delete Memory(dialog);
}

bool MemoryDialogEnded(const Dialog* dialog, int* result) {
  if (dialog->ended) *result = dialog->result;
  return dialog->ended;
}

const std::vector<DialogCall>& MemoryDialogCalls(const Dialog* dialog) { return Memory(dialog)->calls; }

void ClearMemoryDialogCalls(Dialog* dialog) { Memory(dialog)->calls.clear(); }

bool IsMemoryDialogVisible(const Dialog* dialog) { return dialog->visible; }

bool IsControlEnabled(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr && control->enabled;
}

int FocusedMemoryControl(const Dialog* dialog) { return Memory(dialog)->focusedControl; }

bool IsControlVisible(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr && control->visible;
}

bool ClickControl(Dialog* dialog, int controlId) {
  ControlState* control = UsableControl(dialog, controlId, {ControlKind::PushButton, ControlKind::CheckBox});
  if (control == nullptr) return false;
  if (control->source->kind == ControlKind::CheckBox) UserToggledCheck(control);
  DeliverCommand(dialog, controlId, DialogNotification::Clicked);
  return true;
}

bool PressEscape(Dialog* dialog) {
  if (dialog->ended) return false;
  DeliverCommand(dialog, kCommandCancel, DialogNotification::Clicked);
  return true;
}

namespace {

bool DeliverTypedText(Dialog* dialog, int controlId, std::string_view text, bool storable) {
  ControlState* control = UsableControl(dialog, controlId, {ControlKind::EditField, ControlKind::ListWithEdit});
  if (control == nullptr) return false;
  UserTypedText(dialog, control, text, storable);
  DeliverCommand(dialog, controlId, DialogNotification::EditChanged);
  return true;
}

}  // namespace

bool TypeIntoControl(Dialog* dialog, int controlId, std::string_view text) {
  return DeliverTypedText(dialog, controlId, text, true);
}

bool TypeUnicodeIntoControl(Dialog* dialog, int controlId, std::string_view utf8) {
  std::string text;
  const bool storable = Utf8ToDialogText(dialog, utf8, &text);
  return DeliverTypedText(dialog, controlId, text, storable);
}

bool PickListRow(Dialog* dialog, int controlId, int index) {
  ControlState* control = UsableControl(dialog, controlId, {ControlKind::ListWithEdit, ControlKind::DropDownList});
  if (control == nullptr || index < 0 || index >= static_cast<int>(control->rows.size())) return false;
  UserSelectedRow(dialog, control, index);
  DeliverCommand(dialog, controlId, DialogNotification::SelectionChanged);
  return true;
}

bool FireTimer(Dialog* dialog, int timerId) {
  if (dialog->ended || !Memory(dialog)->timerPeriods.contains(timerId)) return false;
  DeliverTimer(dialog, timerId);
  return true;
}

bool IsTimerRunning(const Dialog* dialog, int timerId, int* periodMilliseconds) {
  const auto timer = Memory(dialog)->timerPeriods.find(timerId);
  if (timer == Memory(dialog)->timerPeriods.end()) return false;
  *periodMilliseconds = timer->second;
  return true;
}

std::vector<PaintedText> PaintMemoryDialog(Dialog* dialog) {
  MemoryDialog* memory = Memory(dialog);
  std::vector<PaintedText> painted;
  memory->needsPaint = false;
  if (dialog->handler.paint == nullptr) return painted;
  memory->painted = &painted;
  DialogPaint paint{dialog, nullptr};
  dialog->handler.paint(dialog, dialog->handler.context, &paint);
  memory->painted = nullptr;
  return painted;
}

bool MemoryDialogNeedsPaint(const Dialog* dialog) { return Memory(dialog)->needsPaint; }

bool WaitForDialogThreadCall(Dialog* dialog, int milliseconds) {
  DialogThreadCalls& calls = *dialog->threadCalls;
  std::unique_lock lock(calls.mutex);
  return calls.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [&calls] { return !calls.queued.empty(); });
}

void RunDialogThreadCalls(Dialog* dialog) { RunQueuedDialogCalls(dialog); }
