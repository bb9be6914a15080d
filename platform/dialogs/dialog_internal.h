// The record of an open dialog, shared by the backends. The controls' state
// (texts, rows, selection, checks) lives here in the dialog's code page; a
// backend shows it and reports the user's changes back into it, so both
// backends sort, find and select rows by the same code.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_memory.h"

struct ControlState {
  const ControlTemplate* source = nullptr;
  std::string text;
  std::vector<std::string> rows;
  int selection = -1;
  bool checked = false;
  bool modified = false;
  bool typedUnstorable = false;  // the user typed characters the code page lacks
  bool enabled = true;
  bool visible = true;
  int progressMinimum = 0;
  int progressMaximum = 100;
  int progressPosition = 0;
};

// What a backend does beyond keeping the state: every entry is required.
// A function a worker thread waits to have run on the dialog's thread.
struct DialogThreadCall {
  void (*function)(Dialog* dialog, void* context) = nullptr;
  void* context = nullptr;
  bool finished = false;
  bool ran = false;
};

struct DialogThreadCalls {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<DialogThreadCall*> queued;
  bool closed = false;
};

struct DialogBackend {
  // The control's state changed by a call of the handler: show it. For a
  // list that is its selection and text, never its rows: those change only
  // through the three entries below, one row at a time, so that filling a
  // list puts each row in once.
  void (*controlChanged)(Dialog* dialog, ControlState* control);
  // A list's row was inserted at `index`, or the one at `index` removed, or
  // every row removed, by a call of the handler; the selection moved with
  // the rows as the state says.
  void (*rowInserted)(Dialog* dialog, ControlState* control, int index);
  void (*rowDeleted)(Dialog* dialog, ControlState* control, int index);
  void (*rowsCleared)(Dialog* dialog, ControlState* control);
  // The handler asked for the keyboard focus to go to the control.
  void (*focusRequested)(Dialog* dialog, ControlState* control);
  void (*titleChanged)(Dialog* dialog);
  void (*visibilityChanged)(Dialog* dialog, bool visible);
  void (*ended)(Dialog* dialog);
  void (*timerStarted)(Dialog* dialog, int timerId, int periodMilliseconds);
  void (*timerStopped)(Dialog* dialog, int timerId);
  void (*invalidated)(Dialog* dialog);
  int (*runChild)(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler);
  MessageAnswer (*messageBox)(Dialog* owner, const MessageBoxRequest& request);
  bool (*pickFolder)(Dialog* owner, std::string_view title, std::string* folder);
  // Pixel geometry: the size of a dialog unit, from the dialog's font.
  void (*dialogUnitSize)(const Dialog* dialog, double* unitWidth, double* unitHeight);
  // The text is in the dialog's code page.
  bool (*paintText)(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
                    TextAlign align);
  // A worker queued a call (the queue's mutex is held): have the dialog's
  // thread run RunQueuedDialogCalls soon.
  void (*callQueued)(Dialog* dialog);
};

struct Dialog {
  const DialogBackend* backend = nullptr;
  void* backendData = nullptr;
  const DialogTemplate* source = nullptr;
  DialogHandler handler;
  const CodePage* codePage = &WINDOWS_1251;
  std::array<unsigned char, 256> lowerCase{};  // of the code page
  std::string title;
  std::vector<ControlState> controls;  // in template order
  bool ended = false;
  int result = 0;
  bool visible = true;
  std::vector<DialogCall>* callLog = nullptr;  // the in-memory backend's
  std::thread::id thread;                      // the one that built the dialog
  // Shared with the workers waiting on it: a worker woken by the call that
  // ended the dialog may still be returning from its wait when the dialog's
  // record goes away.
  std::shared_ptr<DialogThreadCalls> threadCalls = std::make_shared<DialogThreadCalls>();
};

struct DialogPaint {
  Dialog* dialog = nullptr;
  void* backendData = nullptr;  // the backend's drawing target
};

// Fills the record's state from its template; the code page is Windows-1251.
void InitDialogRecord(Dialog* dialog, const DialogTemplate& dialogTemplate, const DialogHandler& handler,
                      const DialogBackend* backend);

ControlState* FindControl(Dialog* dialog, int controlId);
const ControlState* FindControl(const Dialog* dialog, int controlId);

// The text in UTF-8, "\n\r" and "\r\n" as a line feed; and back to the code
// page, false when a character the code page lacks became '?'.
std::string DialogTextToUtf8(const Dialog* dialog, std::string_view text);
bool Utf8ToDialogText(const Dialog* dialog, std::string_view utf8, std::string* text);

// Records a call in the in-memory backend's log; nothing for other backends.
void LogDialogCall(const Dialog* dialog, std::string_view function, int controlId, std::string_view text = {},
                   int number = 0);

// The user's own changes, reported by a backend: the state follows, and the
// handler hears of it through the notification the backend then delivers.
// `storable` is false when the typed text held characters the code page lacks.
void UserTypedText(Dialog* dialog, ControlState* control, std::string_view text, bool storable);
void UserSelectedRow(Dialog* dialog, ControlState* control, int index);
void UserToggledCheck(ControlState* control);

// The answer of a message box the user closed without pressing a button.
MessageAnswer AnswerForClosedBox(MessageButtons buttons);

void DeliverCommand(Dialog* dialog, int controlId, DialogNotification notification);

// On the dialog's thread: runs the calls workers queued.
void RunQueuedDialogCalls(Dialog* dialog);
// Refuses further calls and releases the workers waiting, their calls not
// run. Done when the dialog ends, and again before its record goes away.
void CloseDialogThreadCalls(Dialog* dialog);
void DeliverTimer(Dialog* dialog, int timerId);
