// The Windows dialog backend on the real dialog manager (under Wine): a small
// template of every control kind, checked through the controls' own windows.
// The user is played by messages sent to the controls as the system sends
// them, from a timer of the dialog or from a thread of its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "platform/win32/dialog_win32.h"
#include "platform/win32/dialog_win32_windows.h"
#include "screensaver/resources/dialog_templates.h"
#include "tests/win32_dialog_driver.h"

namespace {

// The ids must stay distinct, because the tests reach a control's window with GetDlgItem and
// recognise recorded commands by id.
constexpr int kLeftLabel = 10;
constexpr int kRightLabel = 11;
constexpr int kCentredLabel = 12;
constexpr int kFrame = 20;
constexpr int kGoButton = 30;
constexpr int kTickBox = 31;
constexpr int kNameField = 40;
constexpr int kPlaceList = 50;
constexpr int kChoiceList = 60;
constexpr int kProgress = 70;
// The picture carries kUnnamedControl, so it cannot be looked up by id and is found by its place
// in kControls. Counting from 0, ten entries come before it; inserting or moving an entry above it
// means changing this number.
constexpr size_t kPictureIndex = 10;

// The order matters for kPictureIndex. The lowest control is the Go button, ending at unit 140 +
// 14 = 154, which leaves the bottom of the 205-unit dialog free for the painting test.
constexpr ControlTemplate kControls[] = {
    {kLeftLabel, ControlKind::Label, {5, 5, 60, 8}, 0, "Left"},
    {kRightLabel, ControlKind::Label, {5, 15, 60, 8}, kStyleAlignRight, "Right"},
    {kCentredLabel, ControlKind::Label, {5, 25, 60, 8}, kStyleAlignCentre, "Centre"},
    {kFrame, ControlKind::GroupBox, {70, 5, 100, 40}, 0, "Frame"},
    {kGoButton, ControlKind::PushButton, {5, 140, 50, 14}, kStyleDefaultButton, "Go"},
    {kTickBox, ControlKind::CheckBox, {5, 40, 60, 10}, 0, "Tick"},
    {kNameField, ControlKind::EditField, {5, 55, 60, 12}, kStyleAutoHorizontalScroll | kStyleBorder, "start"},
    {kPlaceList, ControlKind::ListWithEdit, {70, 50, 100, 80}, kStyleSorted | kStyleVerticalScroll, ""},
    {kChoiceList, ControlKind::DropDownList, {5, 75, 60, 60}, 0, ""},
    {kProgress, ControlKind::ProgressBar, {5, 125, 160, 10}, kStyleBorder, ""},
    {kUnnamedControl, ControlKind::Picture, {180, 5, 21, 20}, 0, "", kProgramIconId},
};

constexpr DialogTemplate kTemplate = {
    .id = 900,
    .rect = {0, 0, 210, 205},
    .style = kDialogCentred,
    .caption = "Backend",
    .fontFace = "MS Shell Dlg",
    .fontPoints = 8,
    .controls = kControls,
};

// One notification as the handler received it. The defaulted comparison lets a test compare a
// whole recorded sequence with the expected one.
struct Command {
  int controlId;
  DialogNotification notification;
  bool operator==(const Command&) const = default;
};

// The handler of every test: `script` runs once on the dialog's thread from
// a timer, with the dialog shown, and the dialog then ends with result 1
// unless the script ended it. Without a script the dialog runs until
// something else ends it.
struct Session {
  std::function<void(Dialog*)> prepare;  // during init
  std::function<void(Dialog*)> script;
  // Runs on each repaint, so it may be called more than once and before the script starts.
  std::function<void(Dialog*, DialogPaint*)> paint;
  // In order of arrival, and filled while the script runs, so a script can look at the last entry
  // straight after sending a message.
  std::vector<Command> commands;
};

// The callbacks capture nothing and reach the session through the context pointer, so the session
// must outlive the dialog. The tests keep it on the stack around RunWin32Dialog.
DialogHandler SessionHandler(Session* session) {
  DialogHandler handler;
  handler.context = session;
  handler.init = [](Dialog* dialog, void* context) {
    Session* session = static_cast<Session*>(context);
    if (session->prepare) session->prepare(dialog);
    // The timer is started only when there is a script. Without one nothing here ends the dialog,
    // which the worker test relies on.
    if (session->script) StartDialogTimer(dialog, 1, 20);
  };
  handler.command = [](Dialog*, void* context, int controlId, DialogNotification notification) {
    static_cast<Session*>(context)->commands.push_back({controlId, notification});
  };
  handler.timer = [](Dialog* dialog, void* context, int timerId) {
    if (timerId != 1) return;
    // Stopped before the script runs: a message box or folder picker opened by the script
    // dispatches this thread's messages, and a timer still running could start the script a second
    // time inside itself.
    StopDialogTimer(dialog, 1);
    Session* session = static_cast<Session*>(context);
    if (session->script) session->script(dialog);
    EndDialog(dialog, 1);
  };
  handler.paint = [](Dialog* dialog, void* context, DialogPaint* paint) {
    Session* session = static_cast<Session*>(context);
    if (session->paint) session->paint(dialog, paint);
  };
  return handler;
}

class Win32DialogBackend : public testing::Test {
 protected:
  // googletest calls this once, before the first test of the suite, so the picture lookup is in
  // place before a dialog with a picture entry is made.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitWin32Dialogs());
    SetDialogPictures(FindScreenSaverPicture);
  }
};

HWND Control(Dialog* dialog, int controlId) { return GetDlgItem(GetDialogWindow(dialog), controlId); }

// The buffer starts empty, so a failed call gives an empty string. A name longer than 63
// characters would be cut; the longest compared here, msctls_progress32, has 17.
std::wstring ClassName(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// Gives -1 (CB_ERR) when no row is selected. It serves both lists, since each is a combo box
// window.
int ListSelection(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

// What the system does when the user types a whole text into a field.
void Type(HWND field, const wchar_t* text) { SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

// CB_SETCURSEL sends no notification by itself, so PickRow follows it with the CBN_SELCHANGE that
// a real pick would cause.
void Pick(Dialog* dialog, int controlId, int index) { PickRow(GetDialogWindow(dialog), controlId, index); }

TEST_F(Win32DialogBackend, EveryControlKindIsMadeWithItsClassStyleAndText) {
  // Only the bits in styleMask are compared. A mask of 0 with a style of 0, as for the progress
  // bar, leaves the style unchecked.
  struct Expected {
    int controlId;
    const wchar_t* className;
    LONG styleMask;
    LONG style;
    const wchar_t* text;
  };
  // The 0x3 in the combo box masks covers the type bits: CBS_SIMPLE is 1 and CBS_DROPDOWNLIST is
  // 3. CBS_SORT is in the mask but not in the expected value, so a control that sorts by itself
  // fails.
  const Expected kExpected[] = {
      // Labels draw from their left edge, placed where their alignment puts
      // their text.
      {kLeftLabel, L"Static", SS_TYPEMASK, SS_LEFT, L"Left"},
      {kRightLabel, L"Static", SS_TYPEMASK, SS_LEFT, L"Right"},
      {kCentredLabel, L"Static", SS_TYPEMASK, SS_LEFT, L"Centre"},
      {kFrame, L"Button", BS_TYPEMASK, BS_GROUPBOX, L"Frame"},
      {kGoButton, L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON, L"Go"},
      {kTickBox, L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX, L"Тик"},
      {kNameField, L"Edit", ES_AUTOHSCROLL, ES_AUTOHSCROLL, L"Ёлка"},
      // The engine sorts; a sorting control would put rows elsewhere.
      {kPlaceList, L"ComboBox", 0x3 | CBS_SORT, CBS_SIMPLE, L""},
      {kChoiceList, L"ComboBox", 0x3 | CBS_SORT, CBS_DROPDOWNLIST, L""},
      {kProgress, L"msctls_progress32", 0, 0, L""},
  };
  Session session;
  // These values replace the template's, so the tick box is expected to read "Тик" and not "Tick".
  // The code page 1251 bytes must come back from the windows as the matching wide text.
  session.prepare = [](Dialog* dialog) {
    SetItemText(dialog, kTickBox, "Тик"_cp1251);
    SetItemText(dialog, kNameField, "Ёлка"_cp1251);
    SetCheck(dialog, kTickBox, true);
    SetProgressRange(dialog, kProgress, 0, 100);
    SetProgressPosition(dialog, kProgress, 30);
  };
  session.script = [&](Dialog* dialog) {
    EXPECT_EQ(WindowText(GetDialogWindow(dialog)), L"Backend");
    for (const Expected& expected : kExpected) {
      SCOPED_TRACE(expected.controlId);
      const HWND control = Control(dialog, expected.controlId);
      // A failed ASSERT returns from this lambda only. The timer callback then still ends the
      // dialog, so the test finishes instead of waiting for ever.
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(ClassName(control), expected.className);
      EXPECT_EQ(Style(control) & expected.styleMask, expected.style);
      EXPECT_EQ(WindowText(control), expected.text);
      PixelRect rect;
      ASSERT_TRUE(GetControlPixelRect(dialog, expected.controlId, &rect));
      RECT shown;
      GetWindowRect(control, &shown);
      // GetWindowRect answers in screen coordinates, while the control's rectangle is relative to
      // the dialog. A null source window means the screen, and the count of 2 converts both
      // corners of the RECT.
      MapWindowPoints(nullptr, GetDialogWindow(dialog), reinterpret_cast<POINT*>(&shown), 2);
      EXPECT_NEAR(shown.top, rect.y, 1);
      if (expected.controlId == kRightLabel) {
        // Its text ends at the box's right edge; the ink of its last letter
        // may reach a pixel or two past.
        EXPECT_NEAR(shown.right, rect.x + rect.width, 2);
        // With the right edge at the box's edge, a left edge inside the box shows that the window
        // is narrower than the box and was moved right.
        EXPECT_GT(shown.left, rect.x);
      } else if (expected.controlId == kCentredLabel) {
        // Compares centres without halving: left + right is twice the window's centre, and 2 * x +
        // width is twice the box's. A box at 10 with width 100 gives 120, and so does a label from
        // 40 to 80. A difference of 3 here is 1.5 pixels.
        EXPECT_NEAR(shown.left + shown.right, 2 * rect.x + rect.width, 3);
        EXPECT_GT(shown.left, rect.x);
      } else {
        EXPECT_NEAR(shown.left, rect.x, 1);
        if (expected.controlId != kChoiceList) {
          EXPECT_NEAR(shown.right - shown.left, rect.width, 1);
        }
      }
    }
    EXPECT_EQ(SendMessageW(Control(dialog, kTickBox), BM_GETCHECK, 0, 0), BST_CHECKED);
    const HWND progress = Control(dialog, kProgress);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 30);
    // With FALSE the message returns the upper limit of the range; TRUE would return the lower
    // one.
    EXPECT_EQ(SendMessageW(progress, PBM_GETRANGE, FALSE, 0), 100);
    const HWND picture = GetTemplateControlWindow(dialog, kPictureIndex);
    EXPECT_EQ(Style(picture) & SS_TYPEMASK, SS_ICON);
    EXPECT_NE(SendMessageW(picture, STM_GETICON, 0, 0), 0) << "the program's icon from its icon resource";
  };
  EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
  EXPECT_TRUE(session.commands.empty()) << "the handler's own changes are no user's commands";
}

TEST_F(Win32DialogBackend, ListRowsFollowTheEngineAndItsSelection) {
  Session session;
  session.script = [](Dialog* dialog) {
    const HWND places = Control(dialog, kPlaceList);
    for (const char* name : {"Москва"_cp1251, "athens", "Berlin", "Анадырь"_cp1251}) {
      AddListItem(dialog, kPlaceList, name);
    }
    // The rows were added in another order. Case is ignored: by plain byte values "Berlin" would
    // come before "athens". The Cyrillic names follow the Latin ones.
    EXPECT_EQ(ListRows(places), (std::vector<std::wstring>{L"athens", L"Berlin", L"Анадырь", L"Москва"}));
    SelectListItem(dialog, kPlaceList, 2);
    EXPECT_EQ(ListSelection(places), 2);
    EXPECT_EQ(WindowText(places), L"Анадырь");
    // A row added before the selected one moves the selection with it.
    AddListItem(dialog, kPlaceList, "Aachen");
    // "Aachen" takes row 0 and pushes "Анадырь" from row 2 to row 3. The window and the dialog's
    // own state must agree on the new index.
    EXPECT_EQ(ListSelection(places), 3);
    EXPECT_EQ(GetListSelection(dialog, kPlaceList), 3);
    SetItemText(dialog, kPlaceList, "Typed");
    EXPECT_EQ(WindowText(places), L"Typed");
    // Row 3 is "Анадырь", the row picked earlier. Afterwards the other four remain in order and
    // the control reports no selection.
    DeleteListItem(dialog, kPlaceList, 3);
    EXPECT_EQ(ListRows(places), (std::vector<std::wstring>{L"Aachen", L"athens", L"Berlin", L"Москва"}));
    EXPECT_EQ(ListSelection(places), -1);
    ResetList(dialog, kPlaceList);
    EXPECT_EQ(SendMessageW(places, CB_GETCOUNT, 0, 0), 0);
    // A bare CB_RESETCONTENT also clears a combo box's edit field, so this fails if the text is
    // not kept across the reset.
    EXPECT_EQ(WindowText(places), L"Typed") << "emptying the list leaves its edit field's text";

    const HWND choices = Control(dialog, kChoiceList);
    AddListItem(dialog, kChoiceList, "Zeta");
    AddListItem(dialog, kChoiceList, "Alpha");
    EXPECT_EQ(ListRows(choices), (std::vector<std::wstring>{L"Zeta", L"Alpha"})) << "an unsorted list keeps its order";
    // Setting the text of a drop-down list selects the row that matches it, ignoring case: "alpha"
    // finds "Alpha" in row 1.
    SetItemText(dialog, kChoiceList, "alpha");
    EXPECT_EQ(ListSelection(choices), 1);
  };
  EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
  EXPECT_TRUE(session.commands.empty());
}

TEST_F(Win32DialogBackend, TheUsersChangesReachTheStateAndTheHandler) {
  Session session;
  // The session is captured by reference because the script reads the commands recorded so far.
  session.script = [&](Dialog* dialog) {
    AddListItem(dialog, kPlaceList, "Berlin");
    AddListItem(dialog, kPlaceList, "Осло"_cp1251);
    AddListItem(dialog, kChoiceList, "One");
    AddListItem(dialog, kChoiceList, "Two");

    // BM_CLICK makes the button act as if clicked, toggling the box and notifying the dialog.
    // SendMessageW returns only after that is handled, so the state can be checked on the next
    // line.
    SendMessageW(Control(dialog, kTickBox), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsChecked(dialog, kTickBox));
    SendMessageW(Control(dialog, kGoButton), BM_CLICK, 0, 0);
    Type(Control(dialog, kNameField), L"Жук");
    EXPECT_EQ(session.commands.back(), (Command{kNameField, DialogNotification::EditChanged}));
    std::string text;
    GetItemText(dialog, kNameField, &text);
    EXPECT_EQ(text, "Жук"_cp1251);
    EXPECT_TRUE(IsEditModified(dialog, kNameField));
    EXPECT_FALSE(HoldsUnstorableText(dialog, kNameField));
    // Code page 1251 has no Japanese characters, so the field now shows text that cannot be stored
    // in it. This is also the second EditChanged of the name field.
    Type(Control(dialog, kNameField), L"東京");
    EXPECT_TRUE(HoldsUnstorableText(dialog, kNameField));
    // The list is sorted, so "Berlin" is row 0 and "Осло" row 1. The pick must also carry the
    // row's text into the edit field.
    Pick(dialog, kPlaceList, 1);
    EXPECT_EQ(GetListSelection(dialog, kPlaceList), 1);
    GetItemText(dialog, kPlaceList, &text);
    EXPECT_EQ(text, "Осло"_cp1251);
    Pick(dialog, kChoiceList, 1);
    EXPECT_EQ(GetListSelection(dialog, kChoiceList), 1);
    // A key typed into the list's edit field arrives as the combination
    // box's own notification.
    TypeKeys(FindWindowExW(Control(dialog, kPlaceList), nullptr, L"Edit", nullptr), L"R");
    GetItemText(dialog, kPlaceList, &text);
    // TypeKeys selects the whole text first, so the key replaces "Осло" instead of being added to
    // it.
    EXPECT_EQ(text, "R");
    EXPECT_TRUE(IsEditModified(dialog, kPlaceList));
    // Esc in a dialog without a Cancel button.
    SendMessageW(GetDialogWindow(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
  // The AddListItem calls leave no entry, and picking a place gives SelectionChanged alone
  // although the edit field's text changes too. The cancel command is only recorded, so the dialog
  // still ends with the script's 1.
  const std::vector<Command> expected = {
      {kTickBox, DialogNotification::Clicked},         {kGoButton, DialogNotification::Clicked},
      {kNameField, DialogNotification::EditChanged},   {kNameField, DialogNotification::EditChanged},
      {kPlaceList, DialogNotification::SelectionChanged}, {kChoiceList, DialogNotification::SelectionChanged},
      {kPlaceList, DialogNotification::EditChanged},   {kCommandCancel, DialogNotification::Clicked},
  };
  EXPECT_EQ(session.commands, expected);
}

TEST_F(Win32DialogBackend, MessageBoxesAreAnsweredByTheButtonPressed) {
  struct Case {
    MessageButtons buttons;
    // Counts from 0: with YesNo, 1 makes No the default.
    int defaultButton;
    int pressed;  // a button's id, or 0: the box is closed
    MessageAnswer answer;
  };
  const Case kCases[] = {
      {MessageButtons::YesNo, 1, IDYES, MessageAnswer::Yes},
      {MessageButtons::YesNo, 1, IDNO, MessageAnswer::No},
      {MessageButtons::OkCancel, 1, IDOK, MessageAnswer::Ok},
      {MessageButtons::OkCancel, 0, 0, MessageAnswer::Cancel},
      {MessageButtons::Ok, 0, IDOK, MessageAnswer::Ok},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.pressed);
    Session session;
    session.script = [&](Dialog* dialog) {
      const HWND owner = GetDialogWindow(dialog);
      // Taken before the helper thread starts, since inside that thread the same call would give
      // the helper's own id.
      const DWORD thread = GetCurrentThreadId();
      std::atomic<int> defaultId = 0;
      std::atomic<int> focusId = 0;
      std::wstring caption;
      // ShowMessageBox keeps the dialog's thread busy until the box is answered, so the user has
      // to act from a second thread.
      std::thread user([&] {
        // The dialog itself has the same window class as a message box and lives on the same
        // thread, so it is passed as the window to skip.
        const HWND box = WaitForDialogOfThread(thread, owner);
        if (box == nullptr) return;
        caption = WindowText(box);
        for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
          // This is null for a button the box does not have; the style then reads as 0, and the
          // null test below skips it. A button that exists but is hidden is not counted either.
          const HWND button = GetDlgItem(box, id);
          const bool isDefault = (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
          if (button != nullptr && IsWindowVisible(button) && isDefault) defaultId = id;
        }
        GUITHREADINFO focus = {};
        focus.cbSize = sizeof focus;
        // GetFocus would see only the calling thread's focus, so the focus of the box's thread is
        // asked for by thread id. cbSize must be set before the call.
        if (GetGUIThreadInfo(thread, &focus)) focusId = GetDlgCtrlID(focus.hwndFocus);
        if (test.pressed == 0) {
          PostMessageW(box, WM_CLOSE, 0, 0);
        } else {
          PostMessageW(GetDlgItem(box, test.pressed), BM_CLICK, 0, 0);
        }
      });
      MessageBoxRequest request;
      request.text = "Удалить?"_cp1251;
      request.caption = "Список"_cp1251;
      request.icon = MessageIcon::Warning;
      request.buttons = test.buttons;
      request.defaultButton = test.defaultButton;
      request.topmost = true;
      EXPECT_EQ(ShowMessageBox(dialog, request), test.answer);
      // Joining comes before the checks because caption is a plain string written by the other
      // thread; the join makes that write visible here.
      user.join();
      EXPECT_EQ(caption, L"Список");
      // Indexed by the numeric value of MessageButtons, so the rows must follow that enum's order:
      // Ok, OkCancel, YesNo. YesNo with default button 1 reads row 2, column 1, which is IDNO.
      const int expectedDefault[3][2] = {{IDOK, IDOK}, {IDOK, IDCANCEL}, {IDYES, IDNO}};
      EXPECT_EQ(defaultId, expectedDefault[static_cast<int>(test.buttons)][test.defaultButton]);
      EXPECT_EQ(focusId, expectedDefault[static_cast<int>(test.buttons)][test.defaultButton]);
    };
    EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
  }
}

TEST_F(Win32DialogBackend, TheFolderPickerGivesThePathOfTheFolderChosen) {
  struct Case {
    const wchar_t* chosen;  // null: the picker is cancelled
    bool picked;
    std::string folder;
  };
  // A trailing backslash is dropped from an ordinary folder but kept for a drive's root, where it
  // is part of the path. Cancelling must leave the caller's string as it was.
  const Case kCases[] = {
      {L"C:\\windows\\system32\\", true, "C:\\windows\\system32"},
      {L"C:\\", true, "C:\\"},
      {nullptr, false, "unchanged"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.folder);
    Session session;
    session.script = [&](Dialog* dialog) {
      const DWORD thread = GetCurrentThreadId();
      std::wstring title;
      std::thread user([&] {
        const HWND picker = WaitForDialogOfThread(thread, GetDialogWindow(dialog));
        if (picker == nullptr) return;
        title = StaticTexts(picker);
        if (test.chosen == nullptr) {
          PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          return;
        }
        // TRUE says that the last argument is a path string and not an item id list. The message
        // is sent, not posted, so the folder is selected before OK is pressed.
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(test.chosen));
        PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      std::string folder = "unchanged";
      EXPECT_EQ(PickFolder(dialog, "Выберите каталог"_cp1251, &folder), test.picked);
      user.join();
      EXPECT_EQ(folder, test.folder);
      // StaticTexts joins the texts of all static controls in the picker, so the title is searched
      // for instead of compared whole.
      EXPECT_NE(title.find(L"Выберите каталог"), std::wstring::npos);
    };
    EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
  }
}

TEST_F(Win32DialogBackend, AWorkersCallRunsOnTheDialogsThreadAndCanEndIt) {
  Session session;
  std::thread worker;
  std::atomic<bool> ranOnDialogThread = false;
  std::atomic<bool> refusedAfterEnd = false;
  DWORD dialogThread = 0;
  session.prepare = [&](Dialog* dialog) {
    dialogThread = GetCurrentThreadId();
    // The dialog pointer is captured by value because it is a parameter of prepare, which returns
    // while the worker may still be running.
    worker = std::thread([&, dialog] {
      // Carries the data through the plain pointer argument. It lives on the worker's stack, so
      // the callback must have run before the worker's function returns.
      struct Context {
        DWORD thread;
        std::atomic<bool>* ran;
      } context{dialogThread, &ranOnDialogThread};
      EXPECT_TRUE(CallOnDialogThread(
          dialog,
          [](Dialog* dialog, void* data) {
            Context* context = static_cast<Context*>(data);
            *context->ran = GetCurrentThreadId() == context->thread;
            SetProgressPosition(dialog, kProgress, 100);
            // The 7 differs from the 1 of the timer callback, so the result shows that this call
            // ended the dialog.
            EndDialog(dialog, 7);
          },
          &context));
      refusedAfterEnd = !CallOnDialogThread(dialog, [](Dialog*, void*) {}, nullptr);
    });
  };
  EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 7);
  worker.join();
  EXPECT_TRUE(ranOnDialogThread);
  EXPECT_TRUE(refusedAfterEnd);
}

TEST_F(Win32DialogBackend, PaintedTextAppearsInItsRectangle) {
  Session session;
  // Below every control: 165..200 of the template's 205 units.
  const PixelRect area = {10, 270, 290, 50};
  int paints = 0;
  session.paint = [&](Dialog*, DialogPaint* paint) {
    ++paints;
    EXPECT_TRUE(PaintText(paint, "Добро пожаловать\n\rв программу"_cp1251, area, PaintFont{"Arial", 14, 600},
                          TextAlign::Centre));
  };
  session.script = [&](Dialog* dialog) {
    // Invalidating only marks the window for repainting; UpdateWindow then has it painted before
    // returning. Without both, the pixels could be read before the text is drawn.
    InvalidateDialog(dialog);
    UpdateWindow(GetDialogWindow(dialog));
    EXPECT_GT(paints, 0);
    const HDC context = GetDC(GetDialogWindow(dialog));
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    int inked = 0;
    int inkedOutside = 0;
    // Scans a margin around the area as well: rows 250 to 329 around 270 to 319, and columns 0 to
    // 309 around 10 to 299. Text drawn past the rectangle is thus counted as outside.
    for (int y = area.y - 20; y < area.y + area.height + 10; ++y) {
      for (int x = 0; x < 310; ++x) {
        // Only pixels of exactly the button text colour count; the blended shades of smoothed
        // letter edges are skipped.
        if (GetPixel(context, x, y) != ink) continue;
        const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        ++(inside ? inked : inkedOutside);
      }
    }
    ReleaseDC(GetDialogWindow(dialog), context);
    EXPECT_GT(inked, 50) << "two lines of text";
    EXPECT_EQ(inkedOutside, 0);
  };
  EXPECT_EQ(RunWin32Dialog(kTemplate, SessionHandler(&session)), 1);
}

}  // namespace
