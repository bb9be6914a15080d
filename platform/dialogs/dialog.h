// Dialogs as data, and the one interface their handlers use.
//
// A dialog is built from a template (its controls with ids, kinds and
// rectangles in dialog units) by a backend: the GTK one on a desktop, the
// in-memory one in tests. Handlers address controls by id only and never see
// the backend, so the same handler code runs under both.
//
// Texts cross this interface as 8-bit bytes in the dialog's code page, as the
// program holds them; "\n\r" in a text is one line break. A call that names a
// control the dialog lacks, or a control of the wrong kind, does nothing and
// reports failure (false, or -1 where an index is returned).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/codepage.h"

// ---------------------------------------------------------------- templates

enum class ControlKind {
  Label,         // static text; align with kStyleAlignRight / kStyleAlignCentre
  GroupBox,      // frame with a caption
  PushButton,    // kStyleDefaultButton, kStyleFlat
  CheckBox,      // toggles itself when clicked
  EditField,     // one line of text
  ListWithEdit,  // always-visible list under an edit field; kStyleSorted
  DropDownList,  // pick-only list; kStyleSorted
  ProgressBar,
  Picture,  // an icon or bitmap resource, named by ControlTemplate::resourceId
};

enum ControlStyle : unsigned {
  kStyleAlignRight = 1u << 0,
  kStyleAlignCentre = 1u << 1,
  kStyleDefaultButton = 1u << 2,
  kStyleFlat = 1u << 3,
  kStyleSorted = 1u << 4,
  kStyleVerticalScroll = 1u << 5,
  kStyleAutoHorizontalScroll = 1u << 6,
  kStyleBorder = 1u << 7,
  // Edit fields that hold a path: their text is the file system's bytes
  // (UTF-8), never taken through the dialog's code page, so a folder whose
  // name that code page cannot spell is still written where the user chose.
  kStyleFileSystemText = 1u << 8,
};

enum DialogStyle : unsigned {
  kDialogCentred = 1u << 0,
  kDialogOnTaskbar = 1u << 1,
  kDialogModalFrame = 1u << 2,
};

// Controls without an id of their own (labels, pictures) carry this one; they
// cannot be addressed.
inline constexpr int kUnnamedControl = -1;

// Ids of the commands every dialog knows: the default confirmation, and the
// cancel command that Esc and the close box send.
inline constexpr int kCommandOk = 1;
inline constexpr int kCommandCancel = 2;

struct DialogUnitRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id = kUnnamedControl;
  ControlKind kind = ControlKind::Label;
  DialogUnitRect rect;
  unsigned style = 0;
  const char* text = "";  // in the dialog's code page
  int resourceId = 0;     // pictures only
};

struct DialogTemplate {
  int id = 0;
  DialogUnitRect rect;
  unsigned style = 0;
  const char* caption = "";
  const char* fontFace = "MS Shell Dlg";
  int fontPoints = 8;
  std::span<const ControlTemplate> controls;
};

// The control of the template with that id; null when it has none.
const ControlTemplate* FindControlTemplate(const DialogTemplate& dialogTemplate, int controlId);

// ---------------------------------------------------------------- handlers

struct Dialog;       // one open dialog, owned by its backend
struct DialogPaint;  // one paint request, valid during the paint callback

enum class DialogNotification {
  Clicked,           // buttons, check boxes (after the box toggled), Esc and close box (kCommandCancel)
  SelectionChanged,  // the user picked another row of a list
  EditChanged,       // the user changed the text of an edit field or a list's edit field
};

// What a dialog tells its handler. Commands, timers and paint requests come
// from the dialog's own main loop, never from inside a toolkit callback, so a
// handler may open message boxes and nested dialogs from any of them. Every
// callback may be null.
struct DialogHandler {
  void* context = nullptr;
  void (*init)(Dialog* dialog, void* context) = nullptr;
  void (*command)(Dialog* dialog, void* context, int controlId, DialogNotification notification) = nullptr;
  void (*timer)(Dialog* dialog, void* context, int timerId) = nullptr;
  void (*paint)(Dialog* dialog, void* context, DialogPaint* paint) = nullptr;
};

// Runs a dialog modally, owned by `owner` and on its backend, and returns the
// result it ended with (-1 when it could not be built).
int RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler);

// Closes the dialog once the current callback returns; RunModalDialog then
// returns `result`.
void EndDialog(Dialog* dialog, int result);

// The template the dialog was built from.
const DialogTemplate& GetDialogTemplate(const Dialog* dialog);

// The code page of every text of the dialog; Windows-1251 until set. Texts
// already shown keep their characters when it changes.
void SetDialogCodePage(Dialog* dialog, const CodePage& page);
const CodePage& GetDialogCodePage(const Dialog* dialog);

void SetDialogTitle(Dialog* dialog, std::string_view title);
std::string GetDialogTitle(const Dialog* dialog);

// Hides or shows the whole dialog (it keeps running).
void ShowDialog(Dialog* dialog, bool visible);

// ---------------------------------------------------------------- controls

// Labels, buttons, group boxes and edit fields: their text. A list with an
// edit field: the edit field's text. A drop-down list: the selected row's
// text (setting it selects the row of that text, compared without regard to
// case). Setting a text never notifies the handler and clears the modified
// flag.
bool SetItemText(Dialog* dialog, int controlId, std::string_view text);
bool GetItemText(const Dialog* dialog, int controlId, std::string* text);

bool SetCheck(Dialog* dialog, int controlId, bool checked);
bool IsChecked(const Dialog* dialog, int controlId);

// Whether the user typed characters into an edit field (or a list's edit
// field) that the dialog's code page cannot hold; GetItemText gives each of
// them as '?'. Cleared by SetItemText.
bool HoldsUnstorableText(const Dialog* dialog, int controlId);

// Set by the user's typing in an edit field (or a list's edit field), cleared
// by SetItemText or SetEditModified.
bool IsEditModified(const Dialog* dialog, int controlId);
bool SetEditModified(Dialog* dialog, int controlId, bool modified);

bool EnableControl(Dialog* dialog, int controlId, bool enabled);

// Moves the keyboard focus to the control; an edit field's text is then
// selected, so that typing replaces it (as after Tab).
bool FocusControl(Dialog* dialog, int controlId);
bool ShowControl(Dialog* dialog, int controlId, bool visible);

// Lists (ListWithEdit, DropDownList). Rows are texts in the dialog's code
// page; a sorted list keeps them in order of their letters without regard to
// case (equal rows in the order added). Selecting a row never notifies the
// handler; in a list with an edit field it puts the row's text there.
bool ResetList(Dialog* dialog, int controlId);
int AddListItem(Dialog* dialog, int controlId, std::string_view text);  // the new row's index
int FindListItemExact(const Dialog* dialog, int controlId, std::string_view text);  // first equal row, case ignored
bool SelectListItem(Dialog* dialog, int controlId, int index);  // -1, or an index out of range (false): no selection
int GetListSelection(const Dialog* dialog, int controlId);     // -1: none
bool GetListItemText(const Dialog* dialog, int controlId, int index, std::string* text);
bool DeleteListItem(Dialog* dialog, int controlId, int index);  // the rows after it move up, and so does the selection
int GetListItemCount(const Dialog* dialog, int controlId);

// Progress bars: the position is kept within the range.
bool SetProgressRange(Dialog* dialog, int controlId, int minimum, int maximum);
bool SetProgressPosition(Dialog* dialog, int controlId, int position);
int GetProgressPosition(const Dialog* dialog, int controlId);  // -1 for no progress bar

// ---------------------------------------------------------------- timers

// Starts, or restarts with the new period, the dialog's timer of that id; it
// reaches the handler's timer callback every period until stopped.
void StartDialogTimer(Dialog* dialog, int timerId, int periodMilliseconds);
void StopDialogTimer(Dialog* dialog, int timerId);

// ---------------------------------------------------------------- other threads

// The one dialog call a worker thread may make: runs `function` on the
// dialog's own thread, between its callbacks (where it may use every call of
// this interface), and waits until it has returned. False, without running
// it, once the dialog has ended. On the dialog's own thread it runs at once.
bool CallOnDialogThread(Dialog* dialog, void (*function)(Dialog* dialog, void* context), void* context);

// ---------------------------------------------------------------- painting

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PaintFont {
  std::string face = "Sans Serif";
  int pixelHeight = 14;  // the characters' height, as a negative Windows font height gives it
  int weight = 400;      // 400 regular, 700 bold
};

enum class TextAlign { Left, Centre, Right };

// The dialog's client area, and a control's rectangle within it, in pixels.
void GetDialogClientSize(const Dialog* dialog, int* width, int* height);
bool GetControlPixelRect(const Dialog* dialog, int controlId, PixelRect* rect);
// The same for a control without an id: its index in the template.
bool GetTemplateControlPixelRect(const Dialog* dialog, size_t templateIndex, PixelRect* rect);

// Asks for the dialog to be painted anew; the handler's paint callback follows.
void InvalidateDialog(Dialog* dialog);

// During a paint callback: draws the text (lines split at "\n\r") from the top
// of the rectangle on a transparent background, each line aligned within it.
bool PaintText(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
               TextAlign align);

// ---------------------------------------------------------------- message boxes, folder picker

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
// The answers carry the Windows command ids, so a handler can compare them
// with its own command ids.
enum class MessageAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;  // in the dialog's code page
  std::string caption;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  int defaultButton = 0;  // 0 the first button, 1 the second
  bool topmost = false;
};

// Shows a message box modal to the dialog and waits for the answer. Closing
// the box counts as Cancel, or as No for Yes/No boxes, or as Ok for a lone Ok.
MessageAnswer ShowMessageBox(Dialog* owner, const MessageBoxRequest& request);

// Lets the user pick a folder; false when cancelled. The picker opens at
// *folder as it comes (the folder a field names), or at the nearest folder
// above it that exists; the picked one replaces it, as the file system spells
// it (for a kStyleFileSystemText field), without a trailing '/'.
bool PickFolder(Dialog* owner, std::string_view title, std::string* folder);
