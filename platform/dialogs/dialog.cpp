/*
 * Keeps a dialog's state (texts, list rows, selections, checks, progress) in plain records and
 * leaves showing it to a backend, a table of functions. A setter logs its call, finds the
 * control's record, changes it and then tells the backend; getters read the records alone. What
 * the user does is recorded without a call back to the backend, while commands and timer ticks go
 * on to the dialog's handler until the dialog has ended. InitDialogRecord comes before all else
 * and on the dialog's own thread, because other threads are told apart by the id it stores. Their
 * calls wait in a queue behind a mutex, which EndDialog closes.
 */
#include <algorithm>
#include <cmath>

#include "platform/dialogs/dialog_internal.h"

namespace {

// The lower-case byte of every byte, so sorting and finding fold letters with
// one look-up.
void BuildLowerCaseTable(const CodePage& page, std::array<unsigned char, 256>* table) {
  for (int byte = 0; byte < 256; ++byte) (*table)[byte] = LowerCaseCodePageByte(page, static_cast<unsigned char>(byte));
}

// Negative, zero or positive as `a` sorts before, with or after `b` when case
// is ignored.
int CompareIgnoringCase(const Dialog* dialog, std::string_view a, std::string_view b) {
  // The order is that of the folded byte values in the code page, not a language's alphabet. When
  // one text begins the other, the shorter sorts first: "Ab" and "abc" agree over two bytes, then
  // 2 - 3 gives -1.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // The cast matters where char is signed: byte 0xC0 would otherwise index the table at -64.
    const int left = dialog->lowerCase[static_cast<unsigned char>(a[i])];
    const int right = dialog->lowerCase[static_cast<unsigned char>(b[i])];
    if (left != right) return left - right;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Takes null, so that callers can pass on what FindControl gave without a check of their own.
bool IsList(const ControlState* control) {
  return control != nullptr &&
         (control->source->kind == ControlKind::ListWithEdit || control->source->kind == ControlKind::DropDownList);
}

bool HoldsEditText(const ControlState* control) {
  return control != nullptr &&
         (control->source->kind == ControlKind::EditField || control->source->kind == ControlKind::ListWithEdit);
}

void Changed(Dialog* dialog, ControlState* control) { dialog->backend->controlChanged(dialog, control); }

// Selection without telling anyone: the edit field of a list follows it.
bool SetSelection(ControlState* control, int index) {
  const bool inRange = index >= 0 && index < static_cast<int>(control->rows.size());
  // An index outside the rows clears the selection rather than keeping the old one: with three
  // rows, index 3 leaves -1. Clearing does not touch the edit field's text.
  control->selection = inRange ? index : -1;
  if (inRange && control->source->kind == ControlKind::ListWithEdit) control->text = control->rows[index];
  // Asking for -1 is a wish to clear and succeeds; any other index without a row fails, though it
  // has cleared the selection too.
  return inRange || index == -1;
}

PixelRect ToPixels(const Dialog* dialog, const DialogUnitRect& units) {
  double unitWidth = 0;
  double unitHeight = 0;
  dialog->backend->dialogUnitSize(dialog, &unitWidth, &unitHeight);
  // Edges, not sizes, are rounded, so that neighbouring controls stay flush.
  const int left = static_cast<int>(std::lround(units.x * unitWidth));
  const int top = static_cast<int>(std::lround(units.y * unitHeight));
  const int right = static_cast<int>(std::lround((units.x + units.width) * unitWidth));
  const int bottom = static_cast<int>(std::lround((units.y + units.height) * unitHeight));
  // With units 1.5 pixels wide, x 1 and width 1 give left 2 and right 3, so the width is 1 and a
  // neighbour at x 2 starts at 3. Rounding the width by itself would give 2 and overlap that
  // neighbour by a pixel.
  return {left, top, right - left, bottom - top};
}

}  // namespace

const ControlTemplate* FindControlTemplate(const DialogTemplate& dialogTemplate, int controlId) {
  // Unnamed controls cannot be looked up by id, even where the template holds some. When an id
  // occurs twice, the first control in the template's order is found.
  if (controlId == kUnnamedControl) return nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}

void InitDialogRecord(Dialog* dialog, const DialogTemplate& dialogTemplate, const DialogHandler& handler,
                      const DialogBackend* backend) {
  // The backend and the template are kept by pointer, and each control's record points into the
  // template, so both must outlive the dialog and stay unchanged.
  dialog->backend = backend;
  dialog->source = &dialogTemplate;
  dialog->handler = handler;
  dialog->codePage = &WINDOWS_1251;
  BuildLowerCaseTable(WINDOWS_1251, &dialog->lowerCase);
  dialog->title = dialogTemplate.caption;
  // CallOnDialogThread compares against this id to choose between running a function directly and
  // queueing it.
  dialog->thread = std::this_thread::get_id();
  dialog->controls.clear();
  for (const ControlTemplate& source : dialogTemplate.controls) {
    ControlState control;
    control.source = &source;
    // A drop-down list has no text of its own: GetItemText answers with its selected row, so the
    // template's text is not taken over.
    if (source.kind != ControlKind::DropDownList) control.text = source.text;
    // Records stand in the template's order, which GetTemplateControlPixelRect relies on for its
    // index.
    dialog->controls.push_back(control);
  }
}

ControlState* FindControl(Dialog* dialog, int controlId) {
  if (dialog == nullptr || controlId == kUnnamedControl) return nullptr;
  for (ControlState& control : dialog->controls) {
    if (control.source->id == controlId) return &control;
  }
  return nullptr;
}

const ControlState* FindControl(const Dialog* dialog, int controlId) {
  // The cast only serves to share the search above, which writes nothing; the result is const
  // again.
  return FindControl(const_cast<Dialog*>(dialog), controlId);
}

std::string DialogTextToUtf8(const Dialog* dialog, std::string_view text) {
  std::string utf8;
  CodePageToUtf8(*dialog->codePage, text, &utf8);
  std::string joined;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Either order of CR and LF becomes one "\n", so "a\r\n\r\nb" gives "a\n\nb"; a lone CR stays.
    // Looking at single bytes is sound after the conversion, since UTF-8 never uses these two
    // values inside a longer character.
    const bool pair = i + 1 < utf8.size() && ((utf8[i] == '\n' && utf8[i + 1] == '\r') ||
                                              (utf8[i] == '\r' && utf8[i + 1] == '\n'));
    joined += pair ? '\n' : utf8[i];
    if (pair) ++i;
  }
  return joined;
}

bool Utf8ToDialogText(const Dialog* dialog, std::string_view utf8, std::string* text) {
  return Utf8ToCodePage(*dialog->codePage, utf8, text);
}

void LogDialogCall(const Dialog* dialog, std::string_view function, int controlId, std::string_view text,
                   int number) {
  // Without a log nothing is recorded. Setters call this before they look for the control, so the
  // log also holds calls that then fail.
  if (dialog->callLog == nullptr) return;
  dialog->callLog->push_back({std::string(function), controlId, std::string(text), number});
}

void UserTypedText(Dialog*, ControlState* control, std::string_view text, bool storable) {
  control->text = std::string(text);
  // Both marks last until the program sets the text through SetItemText; `modified` can also be
  // changed alone through SetEditModified. `storable` is taken on the caller's word.
  control->modified = true;
  control->typedUnstorable = !storable;
}

void UserSelectedRow(Dialog*, ControlState* control, int index) { SetSelection(control, index); }

void UserToggledCheck(ControlState* control) { control->checked = !control->checked; }

// The answer for a box closed without a button: the refusing one its buttons offer, or Ok where
// that is the only one.
MessageAnswer AnswerForClosedBox(MessageButtons buttons) {
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
}

void DeliverCommand(Dialog* dialog, int controlId, DialogNotification notification) {
  // A command that arrives after EndDialog is dropped, so the handler never sees a dialog that has
  // ended. A handler may leave this function null.
  if (dialog->ended || dialog->handler.command == nullptr) return;
  dialog->handler.command(dialog, dialog->handler.context, controlId, notification);
}

void DeliverTimer(Dialog* dialog, int timerId) {
  if (dialog->ended || dialog->handler.timer == nullptr) return;
  dialog->handler.timer(dialog, dialog->handler.context, timerId);
}

// Needs an owner: its backend runs the child dialog and its log takes the call.
int RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  LogDialogCall(owner, "RunModalDialog", dialogTemplate.id);
  return owner->backend->runChild(owner, dialogTemplate, handler);
}

void EndDialog(Dialog* dialog, int result) {
  LogDialogCall(dialog, "EndDialog", 0, {}, result);
  // The first result stands. A second call is logged but changes nothing, and the backend hears of
  // the end once.
  if (dialog->ended) return;
  dialog->ended = true;
  dialog->result = result;
  // Takes the queue's mutex. That works even when a queued function ends the dialog, because
  // RunQueuedDialogCalls lets go of the mutex while the function runs.
  CloseDialogThreadCalls(dialog);
  dialog->backend->ended(dialog);
}

bool CallOnDialogThread(Dialog* dialog, void (*function)(Dialog* dialog, void* context), void* context) {
  // On the dialog's own thread the function must run here and now: queued, it would wait for the
  // very thread that is waiting.
  if (std::this_thread::get_id() == dialog->thread) {
    if (dialog->ended) return false;
    function(dialog, context);
    return true;
  }
  // The call lives on this thread's stack and the queue holds only a pointer to it, so this
  // function may not return before the call is finished or taken out of the queue.
  DialogThreadCall call{function, context};
  // A share of its own keeps the mutex and the condition alive should the dialog be destroyed
  // while this thread waits. It is declared before the lock, so it also outlives the unlocking.
  const std::shared_ptr<DialogThreadCalls> shared = dialog->threadCalls;
  DialogThreadCalls& calls = *shared;
  std::unique_lock lock(calls.mutex);
  if (calls.closed) return false;
  calls.queued.push_back(&call);
  // Runs with the mutex held, so the dialog cannot close its queue between the check and this
  // notice. The backend must therefore not run the queue from inside it, which would lock the
  // mutex again.
  dialog->backend->callQueued(dialog);
  calls.changed.notify_all();
  // All waiting threads share one condition, so each wakes for the others' calls too and has to
  // look at its own `finished`.
  calls.changed.wait(lock, [&call] { return call.finished; });
  // False when the dialog ended before the call's turn came: the function was not run.
  return call.ran;
}

// For the dialog's thread: runs the queued functions in the order they came and returns once the
// queue is empty. It does not check which thread it is on.
void RunQueuedDialogCalls(Dialog* dialog) {
  DialogThreadCalls& calls = *dialog->threadCalls;
  std::unique_lock lock(calls.mutex);
  while (!calls.queued.empty()) {
    DialogThreadCall* call = calls.queued.front();
    // Taken out before the function runs: if that function ends the dialog, CloseDialogThreadCalls
    // would otherwise mark this call finished, and the waiting thread could drop it from its stack
    // while it is still in use here.
    calls.queued.pop_front();
    // The worker waits for this call alone, so the queue may take more
    // meanwhile; a call that ends the dialog closes it for the rest.
    lock.unlock();
    call->function(dialog, call->context);
    lock.lock();
    // Set under the mutex, and even when the function has ended the dialog. Once the mutex is free
    // again the waiting thread may return, so `call` must not be touched after this round.
    call->ran = true;
    call->finished = true;
    calls.changed.notify_all();
  }
}

void CloseDialogThreadCalls(Dialog* dialog) {
  DialogThreadCalls& calls = *dialog->threadCalls;
  std::lock_guard lock(calls.mutex);
  calls.closed = true;
  // Finished but not `ran`, so each waiting thread wakes and can report that its function was not
  // run. The pointers are then dropped, as the calls vanish with those threads' stacks.
  for (DialogThreadCall* call : calls.queued) call->finished = true;
  calls.queued.clear();
  calls.changed.notify_all();
}

const DialogTemplate& GetDialogTemplate(const Dialog* dialog) { return *dialog->source; }

void SetDialogCodePage(Dialog* dialog, const CodePage& page) {
  // The page is known by its address; any page but WINDOWS_1252 is logged as 1251.
  LogDialogCall(dialog, "SetDialogCodePage", 0, {}, &page == &WINDOWS_1252 ? 1252 : 1251);
  dialog->codePage = &page;
  // Sorting and finding fold letters by this table, so it has to follow the page. Rows already in
  // a list are not sorted anew: choose the page before filling a sorted list.
  BuildLowerCaseTable(page, &dialog->lowerCase);
}

const CodePage& GetDialogCodePage(const Dialog* dialog) { return *dialog->codePage; }

void SetDialogTitle(Dialog* dialog, std::string_view title) {
  LogDialogCall(dialog, "SetDialogTitle", 0, title);
  dialog->title = std::string(title);
  dialog->backend->titleChanged(dialog);
}

std::string GetDialogTitle(const Dialog* dialog) { return dialog->title; }

void ShowDialog(Dialog* dialog, bool visible) {
  LogDialogCall(dialog, "ShowDialog", 0, {}, visible);
  dialog->visible = visible;
  dialog->backend->visibilityChanged(dialog, visible);
}

bool SetItemText(Dialog* dialog, int controlId, std::string_view text) {
  LogDialogCall(dialog, "SetItemText", controlId, text);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr || control->source->kind == ControlKind::ProgressBar ||
      control->source->kind == ControlKind::Picture) {
    return false;
  }
  if (control->source->kind == ControlKind::DropDownList) {
    // Selects the first row equal to the text but for case. When there is none, the selection is
    // cleared and the call still returns true.
    SetSelection(control, FindListItemExact(dialog, controlId, text));
  } else {
    control->text = std::string(text);
    // Text set by the program does not count as the user's edit.
    control->modified = false;
    control->typedUnstorable = false;
  }
  Changed(dialog, control);
  return true;
}

bool GetItemText(const Dialog* dialog, int controlId, std::string* text) {
  const ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) return false;
  // With no row selected a drop-down list gives an empty text and still succeeds; only an unknown
  // control fails, leaving *text as it was.
  if (control->source->kind == ControlKind::DropDownList) {
    *text = control->selection >= 0 ? control->rows[control->selection] : std::string();
  } else {
    *text = control->text;
  }
  return true;
}

bool SetCheck(Dialog* dialog, int controlId, bool checked) {
  LogDialogCall(dialog, "SetCheck", controlId, {}, checked);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr || control->source->kind != ControlKind::CheckBox) return false;
  control->checked = checked;
  Changed(dialog, control);
  return true;
}

bool IsChecked(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr && control->source->kind == ControlKind::CheckBox && control->checked;
}

bool HoldsUnstorableText(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return HoldsEditText(control) && control->typedUnstorable;
}

bool IsEditModified(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return HoldsEditText(control) && control->modified;
}

bool SetEditModified(Dialog* dialog, int controlId, bool modified) {
  LogDialogCall(dialog, "SetEditModified", controlId, {}, modified);
  ControlState* control = FindControl(dialog, controlId);
  if (!HoldsEditText(control)) return false;
  // The mark is kept for IsEditModified alone; the backend is not told.
  control->modified = modified;
  return true;
}

bool EnableControl(Dialog* dialog, int controlId, bool enabled) {
  LogDialogCall(dialog, "EnableControl", controlId, {}, enabled);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) return false;
  control->enabled = enabled;
  Changed(dialog, control);
  return true;
}

bool FocusControl(Dialog* dialog, int controlId) {
  LogDialogCall(dialog, "FocusControl", controlId);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) return false;
  // Focus is not part of the control's record: the request goes straight to the backend.
  dialog->backend->focusRequested(dialog, control);
  return true;
}

bool ShowControl(Dialog* dialog, int controlId, bool visible) {
  LogDialogCall(dialog, "ShowControl", controlId, {}, visible);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) return false;
  control->visible = visible;
  Changed(dialog, control);
  return true;
}

bool ResetList(Dialog* dialog, int controlId) {
  LogDialogCall(dialog, "ResetList", controlId);
  ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control)) return false;
  control->rows.clear();
  // The text in a list's edit field stays; only the rows and the selection go.
  control->selection = -1;
  dialog->backend->rowsCleared(dialog, control);
  return true;
}

int AddListItem(Dialog* dialog, int controlId, std::string_view text) {
  LogDialogCall(dialog, "AddListItem", controlId, text);
  ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control)) return -1;
  auto position = control->rows.end();
  if (control->source->style & kStyleSorted) {
    // A row goes after those equal to it: adding "ALPHA" to "Alpha", "beta" gives index 1. The
    // search relies on the rows being in this order already.
    position = std::upper_bound(control->rows.begin(), control->rows.end(), text,
                                [&](std::string_view row, const std::string& existing) {
                                  return CompareIgnoringCase(dialog, row, existing) < 0;
                                });
  }
  // Worked out before the insertion, which makes `position` invalid.
  const int index = static_cast<int>(position - control->rows.begin());
  control->rows.insert(position, std::string(text));
  // Keeps the same row selected: with "beta" selected at 1, a row inserted at 1 moves the
  // selection to 2. No selection, -1, is below every index and stays.
  if (control->selection >= index) ++control->selection;
  dialog->backend->rowInserted(dialog, control, index);
  return index;
}

int FindListItemExact(const Dialog* dialog, int controlId, std::string_view text) {
  const ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control)) return -1;
  for (size_t i = 0; i < control->rows.size(); ++i) {
    // The whole row must match, not just its beginning; only case is ignored. Of equal rows the
    // first is found.
    if (CompareIgnoringCase(dialog, control->rows[i], text) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool SelectListItem(Dialog* dialog, int controlId, int index) {
  LogDialogCall(dialog, "SelectListItem", controlId, {}, index);
  ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control)) return false;
  const bool selected = SetSelection(control, index);
  // Told even when the index has no row, because the selection has then been cleared.
  Changed(dialog, control);
  return selected;
}

int GetListSelection(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  // -1 stands both for a list with nothing selected and for a control that is no list.
  return IsList(control) ? control->selection : -1;
}

bool GetListItemText(const Dialog* dialog, int controlId, int index, std::string* text) {
  const ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control) || index < 0 || index >= static_cast<int>(control->rows.size())) return false;
  *text = control->rows[index];
  return true;
}

bool DeleteListItem(Dialog* dialog, int controlId, int index) {
  LogDialogCall(dialog, "DeleteListItem", controlId, {}, index);
  ControlState* control = FindControl(dialog, controlId);
  if (!IsList(control) || index < 0 || index >= static_cast<int>(control->rows.size())) return false;
  control->rows.erase(control->rows.begin() + index);
  // The selection follows its row: with row 2 selected, deleting row 0 makes it 1, and deleting
  // row 2 itself leaves none. The backend is told after rows and selection agree again.
  if (control->selection == index) {
    control->selection = -1;
  } else if (control->selection > index) {
    --control->selection;
  }
  dialog->backend->rowDeleted(dialog, control, index);
  return true;
}

int GetListItemCount(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  // An empty list gives 0, so -1 tells that the control is no list.
  return IsList(control) ? static_cast<int>(control->rows.size()) : -1;
}

bool SetProgressRange(Dialog* dialog, int controlId, int minimum, int maximum) {
  LogDialogCall(dialog, "SetProgressRange", controlId, {}, maximum);
  ControlState* control = FindControl(dialog, controlId);
  // An empty or reversed range is refused and the old one kept; std::clamp below needs its bounds
  // in order.
  if (control == nullptr || control->source->kind != ControlKind::ProgressBar || maximum <= minimum) return false;
  control->progressMinimum = minimum;
  control->progressMaximum = maximum;
  // A position of 80 in 0..100 becomes 50 when the range shrinks to 0..50.
  control->progressPosition = std::clamp(control->progressPosition, minimum, maximum);
  Changed(dialog, control);
  return true;
}

bool SetProgressPosition(Dialog* dialog, int controlId, int position) {
  LogDialogCall(dialog, "SetProgressPosition", controlId, {}, position);
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr || control->source->kind != ControlKind::ProgressBar) return false;
  // A position outside the range is moved to its nearer end and the call succeeds: 120 in 0..100
  // gives 100.
  control->progressPosition = std::clamp(position, control->progressMinimum, control->progressMaximum);
  Changed(dialog, control);
  return true;
}

int GetProgressPosition(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr || control->source->kind != ControlKind::ProgressBar) return -1;
  return control->progressPosition;
}

void StartDialogTimer(Dialog* dialog, int timerId, int periodMilliseconds) {
  LogDialogCall(dialog, "StartDialogTimer", timerId, {}, periodMilliseconds);
  // Zero or a negative period becomes one millisecond; the log keeps the number as it was asked
  // for.
  dialog->backend->timerStarted(dialog, timerId, std::max(periodMilliseconds, 1));
}

void StopDialogTimer(Dialog* dialog, int timerId) {
  LogDialogCall(dialog, "StopDialogTimer", timerId);
  dialog->backend->timerStopped(dialog, timerId);
}

void GetDialogClientSize(const Dialog* dialog, int* width, int* height) {
  // Measured from 0, 0, so the dialog's place in the template has no part in the rounding.
  const PixelRect client = ToPixels(dialog, {0, 0, dialog->source->rect.width, dialog->source->rect.height});
  *width = client.width;
  *height = client.height;
}

bool GetControlPixelRect(const Dialog* dialog, int controlId, PixelRect* rect) {
  const ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) return false;
  *rect = ToPixels(dialog, control->source->rect);
  return true;
}

bool GetTemplateControlPixelRect(const Dialog* dialog, size_t templateIndex, PixelRect* rect) {
  // By place in the template rather than by id, which also reaches the unnamed controls that
  // FindControl passes over.
  if (templateIndex >= dialog->controls.size()) return false;
  *rect = ToPixels(dialog, dialog->controls[templateIndex].source->rect);
  return true;
}

void InvalidateDialog(Dialog* dialog) {
  LogDialogCall(dialog, "InvalidateDialog", 0);
  dialog->backend->invalidated(dialog);
}

MessageAnswer ShowMessageBox(Dialog* owner, const MessageBoxRequest& request) {
  LogDialogCall(owner, "ShowMessageBox", 0, request.text, static_cast<int>(request.icon));
  return owner->backend->messageBox(owner, request);
}

bool PickFolder(Dialog* owner, std::string_view title, std::string* folder) {
  LogDialogCall(owner, "PickFolder", 0, title);
  return owner->backend->pickFolder(owner, title, folder);
}

bool PaintText(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
               TextAlign align) {
  // Painting is logged with the dialog being painted, so its texts appear in order among that
  // dialog's other calls.
  LogDialogCall(paint->dialog, "PaintText", 0, text);
  return paint->dialog->backend->paintText(paint, text, rect, font, align);
}
