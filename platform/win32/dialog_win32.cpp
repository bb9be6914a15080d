#include "platform/win32/dialog_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_internal.h"
#include "platform/win32/dialog_win32_windows.h"
#include "platform/win32/wide_text.h"

namespace {

// Posted by a worker that queued calls for the dialog's thread.
constexpr UINT kRunThreadCallsMessage = WM_APP + 1;

// The predefined window classes' atoms, as a dialog template names them.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

struct WindowsDialog {
  Dialog dialog;
  HWND window = nullptr;
  std::vector<HWND> controls;  // in template order, as dialog.controls
  std::vector<HICON> pictures;
  std::set<int> timers;
  double unitWidth = 1.5;
  double unitHeight = 1.625;
  bool mirroring = false;  // our own control updates: their notifications are not the user's
};

std::span<const unsigned char> (*g_pictureBytes)(int resourceId) = nullptr;

WindowsDialog* Backend(const Dialog* dialog) { return static_cast<WindowsDialog*>(dialog->backendData); }

size_t IndexOf(const Dialog* dialog, const ControlState* control) {
  return static_cast<size_t>(control - dialog->controls.data());
}

// ---------------------------------------------------------------- texts

// A path is shown as the file system spells it (UTF-8); bytes that are not
// UTF-8 are shown as the dialog's code page would, for display only.
std::wstring ShownText(const Dialog* dialog, const ControlState& control) {
  std::wstring wide;
  if ((control.source->style & kStyleFileSystemText) && WideFromUtf8(control.text, &wide)) return wide;
  WideFromUtf8(DialogTextToUtf8(dialog, control.text), &wide);
  return wide;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Only a text that differs is set, so an edit field keeps its caret when the
// handler changes something else about it.
void ShowText(HWND window, const std::wstring& text) {
  if (WindowText(window) != text) SetWindowTextW(window, text.c_str());
}

std::wstring WideDialogText(const Dialog* dialog, std::string_view text) {
  std::wstring wide;
  WideFromUtf8(DialogTextToUtf8(dialog, text), &wide);
  return wide;
}

// ---------------------------------------------------------------- the in-memory template

// A dialog template is a run of WORDs: numbers, zero-terminated UTF-16
// strings, and each control's record starting on a DWORD boundary.
struct TemplateWords {
  std::vector<WORD> words;

  void Word(WORD word) { words.push_back(word); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(std::string_view ascii) {
    std::wstring wide;
    WideFromUtf8(ascii, &wide);
    words.insert(words.end(), wide.begin(), wide.end());
    Word(0);
  }
  void AlignToDword() {
    if (words.size() % 2 != 0) Word(0);
  }
};

struct ControlClass {
  WORD atom = 0;
  const char* name = nullptr;  // when the class has no atom
  DWORD style = 0;
};

// Rows are never sorted by the control: the engine sorts them and inserts
// each at the index it chose, which a sorting control would ignore.
ControlClass ClassOf(const ControlTemplate& control) {
  const unsigned style = control.style;
  const DWORD border = (style & kStyleBorder) ? WS_BORDER : 0;
  const DWORD scroll = (style & kStyleVerticalScroll) ? WS_VSCROLL : 0;
  switch (control.kind) {
    // Aligned by where it is placed (GiveTextRoom).
    case ControlKind::Label: return {kStaticAtom, nullptr, SS_LEFT | SS_NOPREFIX};
    case ControlKind::GroupBox: return {kButtonAtom, nullptr, BS_GROUPBOX};
    case ControlKind::PushButton:
      return {kButtonAtom, nullptr,
              ((style & kStyleDefaultButton) ? DWORD(BS_DEFPUSHBUTTON) : DWORD(BS_PUSHBUTTON)) |
                  ((style & kStyleFlat) ? DWORD(BS_FLAT) : 0) | WS_TABSTOP};
    case ControlKind::CheckBox: return {kButtonAtom, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP};
    case ControlKind::EditField:
      return {kEditAtom, nullptr,
              ES_LEFT | ((style & kStyleAutoHorizontalScroll) ? DWORD(ES_AUTOHSCROLL) : 0) | border | WS_TABSTOP};
    // The edit part always scrolls: a new place's name may be longer than
    // the field is wide.
    case ControlKind::ListWithEdit:
      return {kComboBoxAtom, nullptr, CBS_SIMPLE | CBS_AUTOHSCROLL | scroll | border | WS_TABSTOP};
    case ControlKind::DropDownList:
      return {kComboBoxAtom, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | border | WS_TABSTOP};
    case ControlKind::ProgressBar: return {0, "msctls_progress32", border};
    // The icon is drawn at its own size in the control's middle, which
    // keeps its size.
    case ControlKind::Picture: return {kStaticAtom, nullptr, SS_ICON | SS_CENTERIMAGE};
  }
  return {};
}

// Texts are put in once the dialog exists, through the same path as every
// later change, so the template carries none.
std::vector<WORD> BuildTemplate(const DialogTemplate& source) {
  TemplateWords words;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT;
  if (source.style & kDialogCentred) style |= DS_CENTER;
  if (source.style & kDialogModalFrame) style |= DS_MODALFRAME;
  words.Dword(style);
  words.Dword((source.style & kDialogOnTaskbar) ? WS_EX_APPWINDOW : 0);
  words.Word(static_cast<WORD>(source.controls.size()));
  for (int value : {source.rect.x, source.rect.y, source.rect.width, source.rect.height}) {
    words.Word(static_cast<WORD>(value));
  }
  words.Word(0);  // no menu
  words.Word(0);  // the dialog class
  words.Text("");
  words.Word(static_cast<WORD>(source.fontPoints));
  words.Text(source.fontFace);
  for (const ControlTemplate& control : source.controls) {
    const ControlClass controlClass = ClassOf(control);
    words.AlignToDword();
    words.Dword(WS_CHILD | WS_VISIBLE | controlClass.style);
    words.Dword(0);
    for (int value : {control.rect.x, control.rect.y, control.rect.width, control.rect.height}) {
      words.Word(static_cast<WORD>(value));
    }
    words.Word(static_cast<WORD>(control.id));  // kUnnamedControl is the system's 0xFFFF as well
    if (controlClass.atom != 0) {
      words.Word(0xFFFF);
      words.Word(controlClass.atom);
    } else {
      words.Text(controlClass.name);
    }
    words.Text("");
    words.Word(0);  // no creation data
  }
  return words.words;
}

// ---------------------------------------------------------------- room for the texts

// A line of text as the control's font draws it from its pen: its advance,
// the ink of its last glyph past the advance, and the font's average
// character width.
struct TextExtent {
  int advance = 0;
  int trailingInk = 0;
  int averageCharWidth = 0;
};

TextExtent MeasureControlText(HWND control, const std::wstring& text) {
  TextExtent extent;
  const HDC context = GetDC(control);
  const HGDIOBJ previousFont =
      SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  if (GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &size)) extent.advance = size.cx;
  ABC last{};
  if (GetCharABCWidthsW(context, text.back(), text.back(), &last) && last.abcC < 0) extent.trailingInk = -last.abcC;
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(context, &metrics)) extent.averageCharWidth = metrics.tmAveCharWidth;
  SelectObject(context, previousFont);
  ReleaseDC(control, context);
  return extent;
}

// The templates were laid out for one font; the dialog's own font, language
// and scale are known only here, so each text is measured where it is shown.
// A label is a static control drawing from its left edge, placed where its
// alignment puts the text in its template's box and as wide as the text's
// ink (at least the box, when aligned left): a right-aligned static control
// would cut off a last letter that reaches past its advance. A push button,
// check box or group box too narrow for its text grows, a button about its
// middle with an average character clear on either side of the text, the
// others to the right.
void GiveTextRoom(const Dialog* dialog, const ControlState& control, HWND window) {
  const ControlKind kind = control.source->kind;
  const bool textControl = kind == ControlKind::Label || kind == ControlKind::PushButton ||
                           kind == ControlKind::CheckBox || kind == ControlKind::GroupBox;
  const std::wstring text = WindowText(window);
  if (!textControl || text.empty()) return;
  const DialogUnitRect& units = control.source->rect;
  RECT box = {units.x, units.y, units.x + units.width, units.y + units.height};
  const HWND dialogWindow = Backend(dialog)->window;
  if (!MapDialogRect(dialogWindow, &box)) return;
  const TextExtent extent = MeasureControlText(window, text);
  const int ink = extent.advance + extent.trailingInk;
  int needed = ink;
  switch (kind) {
    case ControlKind::Label: {
      const unsigned style = control.source->style;
      if (style & kStyleAlignRight) {
        box.left = box.right - extent.advance;
      } else if (style & kStyleAlignCentre) {
        box.left = (box.left + box.right - extent.advance) / 2;
      } else {
        needed = std::max<int>(ink, box.right - box.left);
      }
      box.right = box.left + needed;
      break;
    }
    case ControlKind::PushButton: needed += 2 * extent.averageCharWidth; break;
    case ControlKind::CheckBox: needed += GetSystemMetrics(SM_CXMENUCHECK) + extent.averageCharWidth; break;
    default: needed += 2 * extent.averageCharWidth; break;
  }
  const int growth = needed - (box.right - box.left);
  if (growth > 0) {
    if (kind == ControlKind::PushButton) box.left -= growth / 2;
    box.right = box.left + needed;
  }
  RECT shown{};
  GetWindowRect(window, &shown);
  MapWindowPoints(nullptr, dialogWindow, reinterpret_cast<POINT*>(&shown), 2);
  if (!EqualRect(&shown, &box)) {
    SetWindowPos(window, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---------------------------------------------------------------- showing the state

// The selection as the state says; a list with an edit field then shows the
// state's text, which selecting a row or emptying the list replaces.
void ShowListSelection(const Dialog* dialog, const ControlState& control, HWND window) {
  if (SendMessageW(window, CB_GETCURSEL, 0, 0) != control.selection) {
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(control.selection), 0);
  }
  if (control.source->kind == ControlKind::ListWithEdit) ShowText(window, ShownText(dialog, control));
}

void ShowControlState(const Dialog* dialog, const ControlState& control, HWND window) {
  switch (control.source->kind) {
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::PushButton:
    case ControlKind::EditField: ShowText(window, ShownText(dialog, control)); break;
    case ControlKind::CheckBox:
      ShowText(window, ShownText(dialog, control));
      SendMessageW(window, BM_SETCHECK, control.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::ListWithEdit:
    case ControlKind::DropDownList: ShowListSelection(dialog, control, window); break;
    case ControlKind::ProgressBar:
      SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(control.progressMinimum),
                   static_cast<LPARAM>(control.progressMaximum));
      SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(control.progressPosition), 0);
      break;
    case ControlKind::Picture: break;
  }
  GiveTextRoom(dialog, control, window);
  EnableWindow(window, control.enabled);
  ShowWindow(window, control.visible ? SW_SHOWNA : SW_HIDE);
}

// The dialog manager's own move, as Tab makes it: the default button and an
// edit field's selected text follow.
void WindowsFocusRequested(Dialog* dialog, ControlState* control) {
  WindowsDialog* windows = Backend(dialog);
  SendMessageW(windows->window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(windows->controls[IndexOf(dialog, control)]),
               TRUE);
}

void WindowsControlChanged(Dialog* dialog, ControlState* control) {
  WindowsDialog* windows = Backend(dialog);
  windows->mirroring = true;
  ShowControlState(dialog, *control, windows->controls[IndexOf(dialog, control)]);
  windows->mirroring = false;
}

// A list's rows change one at a time, at the index the engine chose.
void WindowsRowInserted(Dialog* dialog, ControlState* control, int index) {
  WindowsDialog* windows = Backend(dialog);
  const HWND window = windows->controls[IndexOf(dialog, control)];
  const std::wstring row = WideDialogText(dialog, control->rows[index]);
  windows->mirroring = true;
  SendMessageW(window, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(row.c_str()));
  ShowListSelection(dialog, *control, window);
  windows->mirroring = false;
}

void WindowsRowDeleted(Dialog* dialog, ControlState* control, int index) {
  WindowsDialog* windows = Backend(dialog);
  const HWND window = windows->controls[IndexOf(dialog, control)];
  windows->mirroring = true;
  SendMessageW(window, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  ShowListSelection(dialog, *control, window);
  windows->mirroring = false;
}

void WindowsRowsCleared(Dialog* dialog, ControlState* control) {
  WindowsDialog* windows = Backend(dialog);
  const HWND window = windows->controls[IndexOf(dialog, control)];
  windows->mirroring = true;
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  ShowListSelection(dialog, *control, window);
  windows->mirroring = false;
}

// ---------------------------------------------------------------- the user's changes

// The text the user left in an edit field or a list's edit field.
void TakeTypedText(WindowsDialog* windows, ControlState* control, HWND window) {
  const std::string utf8 = Utf8FromSystemText(WindowText(window));
  std::string text = utf8;
  const bool storable =
      (control->source->style & kStyleFileSystemText) != 0 || Utf8ToDialogText(&windows->dialog, utf8, &text);
  UserTypedText(&windows->dialog, control, text, storable);
}

void OnCommand(WindowsDialog* windows, int controlId, int notification) {
  if (windows->mirroring) return;
  Dialog* dialog = &windows->dialog;
  ControlState* control = FindControl(dialog, controlId);
  if (control == nullptr) {
    // Enter without a default button, Esc and the close box.
    if ((controlId == kCommandOk || controlId == kCommandCancel) && notification == BN_CLICKED) {
      DeliverCommand(dialog, controlId, DialogNotification::Clicked);
    }
    return;
  }
  const HWND window = windows->controls[IndexOf(dialog, control)];
  switch (control->source->kind) {
    case ControlKind::PushButton:
      if (notification == BN_CLICKED) DeliverCommand(dialog, controlId, DialogNotification::Clicked);
      break;
    case ControlKind::CheckBox:
      if (notification != BN_CLICKED) break;
      control->checked = SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
      DeliverCommand(dialog, controlId, DialogNotification::Clicked);
      break;
    case ControlKind::EditField:
      if (notification != EN_CHANGE) break;
      TakeTypedText(windows, control, window);
      DeliverCommand(dialog, controlId, DialogNotification::EditChanged);
      break;
    case ControlKind::ListWithEdit:
    case ControlKind::DropDownList:
      if (notification == CBN_EDITCHANGE && control->source->kind == ControlKind::ListWithEdit) {
        TakeTypedText(windows, control, window);
        DeliverCommand(dialog, controlId, DialogNotification::EditChanged);
      } else if (notification == CBN_SELCHANGE) {
        UserSelectedRow(dialog, control, static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0)));
        // The edit field shows the picked row, as the state now says.
        windows->mirroring = true;
        ShowListSelection(dialog, *control, window);
        windows->mirroring = false;
        DeliverCommand(dialog, controlId, DialogNotification::SelectionChanged);
      }
      break;
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::ProgressBar:
    case ControlKind::Picture: break;
  }
}

// ---------------------------------------------------------------- building

// The pictures are icon resources (cmake/dib_icon.py): a BITMAPINFOHEADER
// of twice the picture's height, then its colours and mask. The icon is made
// at the picture's own size, pixel for pixel, or at the largest whole multiple
// of it that the control holds (a scaled desktop's larger control); a control
// too small for it gets it shrunk to fit, its shape kept.
HICON PictureIcon(int resourceId, HWND control) {
  const std::span<const unsigned char> bytes =
      g_pictureBytes != nullptr ? g_pictureBytes(resourceId) : std::span<const unsigned char>();
  BITMAPINFOHEADER header;
  if (bytes.size() < sizeof header) return nullptr;
  std::memcpy(&header, bytes.data(), sizeof header);
  const LONG width = header.biWidth, height = header.biHeight / 2;
  if (header.biSize < sizeof header || width <= 0 || height <= 0) return nullptr;
  RECT room;
  GetClientRect(control, &room);
  const double fit = std::min(static_cast<double>(room.right) / width, static_cast<double>(room.bottom) / height);
  const double scale = fit >= 1 ? std::floor(fit) : fit;
  return CreateIconFromResourceEx(const_cast<PBYTE>(bytes.data()), static_cast<DWORD>(bytes.size()), TRUE,
                                  0x00030000, std::max(1, static_cast<int>(width * scale)),
                                  std::max(1, static_cast<int>(height * scale)), LR_DEFAULTCOLOR);
}

// A dialog unit as the dialog manager measures it from the template's font:
// a quarter of the average character width and an eighth of its height.
void MeasureDialogUnits(WindowsDialog* windows) {
  RECT units = {0, 0, 4000, 8000};
  if (!MapDialogRect(windows->window, &units)) return;
  windows->unitWidth = units.right / 4000.0;
  windows->unitHeight = units.bottom / 8000.0;
}

// The dialog manager made the controls in template order and keeps its
// children in that order.
bool CollectControls(WindowsDialog* windows) {
  for (HWND child = GetWindow(windows->window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    windows->controls.push_back(child);
  }
  return windows->controls.size() == windows->dialog.controls.size();
}

void WindowsTitleChanged(Dialog* dialog) {
  SetWindowTextW(Backend(dialog)->window, WideDialogText(dialog, dialog->title).c_str());
}

// DS_CENTER centres a dialog on the work area of its owner's monitor, not on
// the owner: a centred dialog with an owner on screen goes over the owner's
// middle, kept inside that work area.
void CentreOnOwner(HWND window) {
  const HWND owner = GetWindow(window, GW_OWNER);
  if (owner == nullptr || !IsWindowVisible(owner)) return;
  RECT ownerBox{}, box{};
  GetWindowRect(owner, &ownerBox);
  GetWindowRect(window, &box);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const LONG width = box.right - box.left, height = box.bottom - box.top;
  const LONG x = (ownerBox.left + ownerBox.right - width) / 2, y = (ownerBox.top + ownerBox.bottom - height) / 2;
  SetWindowPos(window, nullptr, std::clamp(x, work.left, std::max(work.left, work.right - width)),
               std::clamp(y, work.top, std::max(work.top, work.bottom - height)), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnInitDialog(WindowsDialog* windows) {
  Dialog* dialog = &windows->dialog;
  MeasureDialogUnits(windows);
  if (dialog->source->style & kDialogCentred) CentreOnOwner(windows->window);
  for (size_t i = 0; i < dialog->controls.size(); ++i) {
    const ControlTemplate& source = *dialog->controls[i].source;
    if (source.kind != ControlKind::Picture) continue;
    const HICON icon = PictureIcon(source.resourceId, windows->controls[i]);
    if (icon == nullptr) continue;
    windows->pictures.push_back(icon);
    SendMessageW(windows->controls[i], STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  WindowsTitleChanged(dialog);
  for (ControlState& control : dialog->controls) WindowsControlChanged(dialog, &control);
  if (dialog->handler.init != nullptr) dialog->handler.init(dialog, dialog->handler.context);
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    WindowsDialog* windows = reinterpret_cast<WindowsDialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    windows->window = window;
    if (!CollectControls(windows)) {
      ::EndDialog(window, -1);
      return TRUE;
    }
    OnInitDialog(windows);
    return TRUE;
  }
  WindowsDialog* windows = reinterpret_cast<WindowsDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (windows == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND: OnCommand(windows, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_TIMER: DeliverTimer(&windows->dialog, static_cast<int>(wParam)); return TRUE;
    case kRunThreadCallsMessage: RunQueuedDialogCalls(&windows->dialog); return TRUE;
    case WM_PAINT: {
      if (windows->dialog.handler.paint == nullptr) return FALSE;
      PAINTSTRUCT painting;
      const HDC context = BeginPaint(window, &painting);
      DialogPaint paint{&windows->dialog, context};
      windows->dialog.handler.paint(&windows->dialog, windows->dialog.handler.context, &paint);
      EndPaint(window, &painting);
      return TRUE;
    }
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- backend entries

void WindowsVisibilityChanged(Dialog* dialog, bool visible) {
  ShowWindow(Backend(dialog)->window, visible ? SW_SHOW : SW_HIDE);
}

void StopAllTimers(WindowsDialog* windows) {
  for (int timerId : windows->timers) KillTimer(windows->window, static_cast<UINT_PTR>(timerId));
  windows->timers.clear();
}

void WindowsEnded(Dialog* dialog) {
  WindowsDialog* windows = Backend(dialog);
  StopAllTimers(windows);
  ::EndDialog(windows->window, dialog->result);
}

void WindowsTimerStarted(Dialog* dialog, int timerId, int periodMilliseconds) {
  WindowsDialog* windows = Backend(dialog);
  // A timer of the same id is replaced, with the new period.
  if (SetTimer(windows->window, static_cast<UINT_PTR>(timerId), static_cast<UINT>(periodMilliseconds), nullptr) != 0) {
    windows->timers.insert(timerId);
  }
}

void WindowsTimerStopped(Dialog* dialog, int timerId) {
  WindowsDialog* windows = Backend(dialog);
  if (windows->timers.erase(timerId) != 0) KillTimer(windows->window, static_cast<UINT_PTR>(timerId));
}

void WindowsInvalidated(Dialog* dialog) { InvalidateRect(Backend(dialog)->window, nullptr, TRUE); }

// Called on a worker thread with the queue's mutex held; posting is safe
// from any thread, and the window outlives every call that can be queued.
void WindowsCallQueued(Dialog* dialog) { PostMessageW(Backend(dialog)->window, kRunThreadCallsMessage, 0, 0); }

int RunWindowsDialogOwned(HWND owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler);

int WindowsRunChild(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  return RunWindowsDialogOwned(Backend(owner)->window, dialogTemplate, handler);
}

MessageAnswer WindowsMessageBox(Dialog* owner, const MessageBoxRequest& request) {
  static const UINT kIcons[] = {0, MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION};
  static const UINT kButtons[] = {MB_OK, MB_OKCANCEL, MB_YESNO};
  UINT type = kIcons[static_cast<int>(request.icon)] | kButtons[static_cast<int>(request.buttons)];
  if (request.defaultButton == 1 && request.buttons != MessageButtons::Ok) type |= MB_DEFBUTTON2;
  if (request.topmost) type |= MB_TOPMOST;
  const int answer = MessageBoxW(Backend(owner)->window, WideDialogText(owner, request.text).c_str(),
                                 WideDialogText(owner, request.caption).c_str(), type);
  switch (answer) {
    case IDOK: return MessageAnswer::Ok;
    case IDYES: return MessageAnswer::Yes;
    case IDNO: return MessageAnswer::No;
    default: return AnswerForClosedBox(request.buttons);
  }
}

// The folder itself when it exists, else the nearest one above it that does;
// empty when none does.
std::wstring NearestExistingFolder(const std::string& folder) {
  std::wstring wide;
  if (!WideFromUtf8(folder, &wide)) return {};
  for (;;) {
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return wide;
    const size_t separator = wide.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 == wide.size()) return {};
    wide.erase(separator + 1);
  }
}

// Selects the folder the picker was told to open at, once it is up.
int CALLBACK SelectStartFolder(HWND picker, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED) SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// The folder picker's own view needs the thread in a single-threaded COM
// apartment; a thread already in another one gets the older view.
bool WindowsPickFolder(Dialog* owner, std::string_view title, std::string* folder) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring wideTitle = WideDialogText(owner, title);
  const std::wstring start = NearestExistingFolder(*folder);
  PIDLIST_ABSOLUTE drives = nullptr;
  SHGetSpecialFolderLocation(Backend(owner)->window, CSIDL_DRIVES, &drives);
  wchar_t displayName[MAX_PATH] = L"";
  BROWSEINFOW browse = {};
  browse.hwndOwner = Backend(owner)->window;
  browse.pidlRoot = drives;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = wideTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | (SUCCEEDED(com) ? BIF_NEWDIALOGSTYLE : 0);
  if (!start.empty()) {
    browse.lpfn = SelectStartFolder;
    browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
  }
  PIDLIST_ABSOLUTE picked = SHBrowseForFolderW(&browse);
  bool found = false;
  wchar_t path[MAX_PATH] = L"";
  if (picked != nullptr && SHGetPathFromIDListW(picked, path)) {
    std::string utf8;
    found = Utf8FromWide(path, &utf8) && !utf8.empty();
    // A drive's root keeps its backslash: "C:" alone names the drive's
    // current folder.
    const bool driveRoot = utf8.size() == 3 && utf8[1] == ':';
    if (found && utf8.back() == '\\' && !driveRoot) utf8.pop_back();
    if (found) *folder = utf8;
  }
  CoTaskMemFree(picked);
  CoTaskMemFree(drives);
  if (SUCCEEDED(com)) CoUninitialize();
  return found;
}

void WindowsDialogUnitSize(const Dialog* dialog, double* unitWidth, double* unitHeight) {
  *unitWidth = Backend(dialog)->unitWidth;
  *unitHeight = Backend(dialog)->unitHeight;
}

bool WindowsPaintText(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
                      TextAlign align) {
  const HDC context = static_cast<HDC>(paint->backendData);
  std::wstring face;
  WideFromUtf8(font.face, &face);
  const HFONT handle = CreateFontW(-font.pixelHeight, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   VARIABLE_PITCH | FF_DONTCARE, face.c_str());
  if (handle == nullptr) return false;
  static const UINT kAlignments[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const HGDIOBJ previousFont = SelectObject(context, handle);
  const int previousMode = SetBkMode(context, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(context, GetSysColor(COLOR_BTNTEXT));
  std::wstring wide = WideDialogText(paint->dialog, text);
  RECT box = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  const bool drawn = DrawTextW(context, wide.data(), static_cast<int>(wide.size()), &box,
                               DT_TOP | DT_WORDBREAK | DT_NOPREFIX | kAlignments[static_cast<int>(align)]) != 0;
  SetTextColor(context, previousColour);
  SetBkMode(context, previousMode);
  SelectObject(context, previousFont);
  DeleteObject(handle);
  return drawn;
}

const DialogBackend kWindowsBackend = {
    .controlChanged = WindowsControlChanged,
    .rowInserted = WindowsRowInserted,
    .rowDeleted = WindowsRowDeleted,
    .rowsCleared = WindowsRowsCleared,
    .focusRequested = WindowsFocusRequested,
    .titleChanged = WindowsTitleChanged,
    .visibilityChanged = WindowsVisibilityChanged,
    .ended = WindowsEnded,
    .timerStarted = WindowsTimerStarted,
    .timerStopped = WindowsTimerStopped,
    .invalidated = WindowsInvalidated,
    .runChild = WindowsRunChild,
    .messageBox = WindowsMessageBox,
    .pickFolder = WindowsPickFolder,
    .dialogUnitSize = WindowsDialogUnitSize,
    .paintText = WindowsPaintText,
    .callQueued = WindowsCallQueued,
};

int RunWindowsDialogOwned(HWND owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  WindowsDialog* windows = new WindowsDialog;
  InitDialogRecord(&windows->dialog, dialogTemplate, handler, &kWindowsBackend);
  windows->dialog.backendData = windows;
  const LONG baseUnits = GetDialogBaseUnits();
  windows->unitWidth = LOWORD(baseUnits) / 4.0;
  windows->unitHeight = HIWORD(baseUnits) / 8.0;
  const std::vector<WORD> words = BuildTemplate(dialogTemplate);
  const INT_PTR outcome =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner,
                              DialogProcedure, reinterpret_cast<LPARAM>(windows));
  const int result = outcome == -1 || !windows->dialog.ended ? -1 : windows->dialog.result;
  CloseDialogThreadCalls(&windows->dialog);
  for (HICON icon : windows->pictures) DestroyIcon(icon);
  delete windows;
  return result;
}

}  // namespace

bool InitWin32Dialogs() {
  const INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  return InitCommonControlsEx(&classes);
}

void SetDialogPictures(std::span<const unsigned char> (*pictureBytes)(int resourceId)) {
  g_pictureBytes = pictureBytes;
}

int RunWin32Dialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  return RunWindowsDialogOwned(nullptr, dialogTemplate, handler);
}

HWND GetDialogWindow(const Dialog* dialog) { return Backend(dialog)->window; }

HWND GetTemplateControlWindow(const Dialog* dialog, size_t templateIndex) {
  const WindowsDialog* windows = Backend(dialog);
  return templateIndex < windows->controls.size() ? windows->controls[templateIndex] : nullptr;
}
