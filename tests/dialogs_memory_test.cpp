// The dialog engine's control state and the in-memory backend: what handlers
// rely on when they fill lists, look names up and talk to the user.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/dialog_memory.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

// Exercises the in-memory dialog backend from both sides: through the calls a handler makes, and
// through the driver's calls that stand in for the user, such as clicking, typing and firing
// timers. The fixture opens a small dialog whose handler writes commands and timers into a shared
// record, while a script supplies message box answers and keeps the boxes shown. A test acts on
// the dialog, then compares its control state, the record or the log of calls. The nested dialog
// and template tests at the end do without the fixture.
constexpr int kSortedList = 10;
constexpr int kPlainList = 11;
constexpr int kEdit = 12;
constexpr int kCheck = 13;
constexpr int kButton = 14;
constexpr int kProgress = 15;

// Only the first list carries kStyleSorted, so the two lists show sorted and appended insertion
// side by side. The edit field alone starts with text that a test reads back.
constexpr ControlTemplate kControls[] = {
    {kSortedList, ControlKind::ListWithEdit, {0, 0, 100, 100}, kStyleSorted, ""},
    {kPlainList, ControlKind::DropDownList, {0, 0, 50, 50}, 0, ""},
    {kEdit, ControlKind::EditField, {0, 0, 20, 12}, 0, "start"},
    {kCheck, ControlKind::CheckBox, {0, 0, 50, 10}, 0, "Check"},
    {kButton, ControlKind::PushButton, {0, 0, 50, 14}, 0, "Press"},
    {kProgress, ControlKind::ProgressBar, {0, 0, 100, 10}, 0, ""},
};
constexpr DialogTemplate kTemplate = {.id = 900, .rect = {0, 0, 200, 120}, .caption = "Test", .controls = kControls};

// A handler that writes down what it heard, and can be told to act on it.
struct Heard {
  std::vector<std::pair<int, DialogNotification>> commands;
  std::vector<int> timers;
  // Starts as Ok, which a Yes/No box is not expected to give here, so a handler that never ran
  // cannot pass for one that got its answer.
  MessageAnswer lastAnswer = MessageAnswer::Ok;
};

// The lambdas capture nothing and reach the record through the context pointer, so the Heard
// passed in must outlive the dialog that uses the handler.
DialogHandler Recording(Heard* heard) {
  DialogHandler handler;
  handler.context = heard;
  handler.command = [](Dialog* dialog, void* context, int id, DialogNotification notification) {
    Heard* heard = static_cast<Heard*>(context);
    heard->commands.emplace_back(id, notification);
    // The box is opened from inside the click's own notification, so lastAnswer is already set
    // when ClickControl returns to the test.
    if (id == kButton) {
      heard->lastAnswer = ShowMessageBox(dialog, {"Delete?", "Deleting", MessageIcon::Warning,
                                                  MessageButtons::YesNo, 1, false});
    }
    // This is what ends the dialog after PressEscape; without it MemoryDialogEnded would have no
    // result to report in the click test.
    if (id == kCommandCancel) EndDialog(dialog, kCommandCancel);
  };
  handler.timer = [](Dialog* dialog, void* context, int id) {
    static_cast<Heard*>(context)->timers.push_back(id);
    // Stopping the timer inside its own callback makes it a one-shot: a second FireTimer for the
    // same id must then be refused.
    StopDialogTimer(dialog, id);
  };
  return handler;
}

class MemoryDialogTest : public ::testing::Test {
 protected:
  // The dialog gets the addresses of heard_ and script_, so a test can still fill the script after
  // this has run, as the message box test does.
  void SetUp() override { dialog_ = OpenMemoryDialog(kTemplate, Recording(&heard_), &script_); }
  // GoogleTest runs this even when an ASSERT has cut the test short, so the dialog is closed on
  // that path too.
  void TearDown() override { CloseMemoryDialog(dialog_); }

  // Reads rows from index 0 until GetListItemText refuses one, so the end of the list is found
  // without asking for its count. An empty list gives an empty vector.
  std::vector<std::string> Rows(int id) {
    std::vector<std::string> rows;
    std::string text;
    for (int i = 0; GetListItemText(dialog_, id, i, &text); ++i) rows.push_back(text);
    return rows;
  }

  MemoryDialogScript script_;
  Heard heard_;
  Dialog* dialog_ = nullptr;
};

TEST_F(MemoryDialogTest, SortedListInsertsByLettersIgnoringCaseAndReturnsTheIndex) {
  struct Case {
    const char* text;
    int index;
  };
  // Each row is added after the ones before it in the table.
  const Case cases[] = {{"Moscow", 0}, {"berlin", 0}, {"Athens", 0}, {"Zurich", 3},
                        {"BERLIN", 2},  // equal rows stay in the order added
                        {"Madrid", 3}};
  // By the time Madrid is added the rows are Athens, berlin, BERLIN, Moscow, Zurich, so it goes in
  // at 3, between BERLIN and Moscow. The order of the table is therefore part of the expected
  // numbers.
  for (const Case& row : cases) EXPECT_EQ(AddListItem(dialog_, kSortedList, row.text), row.index) << row.text;
  EXPECT_EQ(Rows(kSortedList),
            (std::vector<std::string>{"Athens", "berlin", "BERLIN", "Madrid", "Moscow", "Zurich"}));
  // Cyrillic in Windows-1251: "\xC0" (А) sorts before "\xE1" (б), whatever the case.
  ResetList(dialog_, kSortedList);
  EXPECT_EQ(AddListItem(dialog_, kSortedList, "\xE1\xE5\xF0\xE3"), 0);  // берг
  EXPECT_EQ(AddListItem(dialog_, kSortedList, "\xC0\xF1\xF2\xF0\xE0"), 0);  // Астра
  // Folding matters here: E1 counts as its capital C1, so C2 comes after it, at index 2. Comparing
  // the raw bytes would put C2 before E1, at index 1.
  EXPECT_EQ(AddListItem(dialog_, kSortedList, "\xC2\xEE\xEB\xE3\xE0"), 2);  // Волга
}

TEST_F(MemoryDialogTest, UnsortedListAppends) {
  EXPECT_EQ(AddListItem(dialog_, kPlainList, "English"), 0);
  EXPECT_EQ(AddListItem(dialog_, kPlainList, "Russian"), 1);
  // Aardvark would come first in a sorted list; staying at 2 shows that the missing style flag
  // leaves the order of adding alone.
  EXPECT_EQ(AddListItem(dialog_, kPlainList, "Aardvark"), 2);
}

TEST_F(MemoryDialogTest, FindExactFoldsTheLettersOfTheDialogsCodePage) {
  struct Case {
    const CodePage* page;
    const char* row;
    const char* sought;
    bool found;
  };
  const Case cases[] = {
      {&WINDOWS_1252, "Zurich", "zURICH", true},
      {&WINDOWS_1252, "\xC9vora", "\xE9VORA", true},     // Évora / éVORA
      {&WINDOWS_1252, "\x8Aibenik", "\x9A" "ibenik", true},  // Š / š
      {&WINDOWS_1252, "Zurich", "Zuric", false},         // exact, not a prefix
      {&WINDOWS_1252, "Zurich", "Zurich ", false},
      {&WINDOWS_1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "\xEC\xCE\xD1\xCA\xC2\xC0", true},  // Москва / мОСКВА
      {&WINDOWS_1251, "\xA8\xEB\xEA\xE8", "\xB8\xCB\xCA\xC8", true},                  // Ёлки / ёЛКИ
      {&WINDOWS_1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "\xEC\xEE\xF1\xEA\xE2\xFF", false},
      // In Windows-1252 the same bytes are Ì and ì: a pair of their own.
      {&WINDOWS_1252, "\xCC", "\xEC", true},
      // 0xC0 and 0xE0 are a case pair in both pages; 0xD7 (×) and 0xF7 (÷) only in 1251.
      {&WINDOWS_1251, "\xD7", "\xF7", true},
      {&WINDOWS_1252, "\xD7", "\xF7", false},
  };
  for (const Case& c : cases) {
    SetDialogCodePage(dialog_, *c.page);
    // Cases reuse the same rows, Zurich for one, so leftovers from an earlier case could be found
    // in place of this case's own row.
    ResetList(dialog_, kSortedList);
    AddListItem(dialog_, kSortedList, "Other");
    AddListItem(dialog_, kSortedList, c.row);
    // The row's index depends on how it sorts against "Other", so the expected index is looked up
    // by the row's own spelling instead of being written in the table.
    const int expected = c.found ? FindListItemExact(dialog_, kSortedList, c.row) : -1;
    // Without this check a lookup that always failed would satisfy the found cases as well, since
    // both sides of the next comparison would be -1.
    EXPECT_NE(FindListItemExact(dialog_, kSortedList, c.row), -1);
    EXPECT_EQ(FindListItemExact(dialog_, kSortedList, c.sought), expected) << c.row << " / " << c.sought;
  }
}

TEST_F(MemoryDialogTest, SelectionFollowsDeletionsAndFillsTheEditField) {
  for (const char* city : {"Athens", "Berlin", "Cairo", "Dakar"}) AddListItem(dialog_, kSortedList, city);
  // Selecting a row of a list with an edit field also copies its text into that field, which is
  // what GetItemText then returns.
  EXPECT_TRUE(SelectListItem(dialog_, kSortedList, 2));
  std::string text;
  ASSERT_TRUE(GetItemText(dialog_, kSortedList, &text));
  EXPECT_EQ(text, "Cairo");

  // Cairo was at 2; with Athens gone it is at 1, and the selection must name the same city, not
  // the same number.
  EXPECT_TRUE(DeleteListItem(dialog_, kSortedList, 0));  // a row above: the selection moves up with its row
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), 1);
  EXPECT_TRUE(DeleteListItem(dialog_, kSortedList, 2));  // a row below: unchanged
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), 1);
  // Aachen sorts before Berlin and pushes Cairo from 1 back to 2, so the next deletion at 2 hits
  // the selected row.
  EXPECT_EQ(AddListItem(dialog_, kSortedList, "Aachen"), 0);  // a new row above moves it down
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), 2);
  EXPECT_TRUE(DeleteListItem(dialog_, kSortedList, 2));  // the selected row itself: nothing selected
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), -1);
  EXPECT_EQ(Rows(kSortedList), (std::vector<std::string>{"Aachen", "Berlin"}));
  EXPECT_EQ(GetListItemCount(dialog_, kSortedList), 2);

  // Two rows are left, at 0 and 1, so 2 is the first index past the end and must be refused.
  EXPECT_FALSE(DeleteListItem(dialog_, kSortedList, 2));
  EXPECT_FALSE(SelectListItem(dialog_, kSortedList, 5));
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), -1);
  EXPECT_TRUE(SelectListItem(dialog_, kSortedList, 0));
  // -1 is a valid request that clears the selection and succeeds, unlike an index past the end,
  // which returns false.
  EXPECT_TRUE(SelectListItem(dialog_, kSortedList, -1));
  EXPECT_EQ(GetListSelection(dialog_, kSortedList), -1);
  EXPECT_TRUE(ResetList(dialog_, kSortedList));
  EXPECT_EQ(GetListItemCount(dialog_, kSortedList), 0);
  EXPECT_TRUE(heard_.commands.empty()) << "the handler's own calls notify nobody";
}

TEST_F(MemoryDialogTest, DropDownTextIsItsSelectedRow) {
  AddListItem(dialog_, kPlainList, "English");
  AddListItem(dialog_, kPlainList, "Russian");
  // A non-empty start value shows that GetItemText overwrites the string with nothing when no row
  // is selected, rather than leaving it alone.
  std::string text = "stale";
  ASSERT_TRUE(GetItemText(dialog_, kPlainList, &text));
  EXPECT_EQ(text, "");
  // Setting the text of a drop-down list selects the row that matches it, ignoring case: "russian"
  // finds "Russian" at 1.
  EXPECT_TRUE(SetItemText(dialog_, kPlainList, "russian"));
  EXPECT_EQ(GetListSelection(dialog_, kPlainList), 1);
  ASSERT_TRUE(PickListRow(dialog_, kPlainList, 0));
  ASSERT_TRUE(GetItemText(dialog_, kPlainList, &text));
  EXPECT_EQ(text, "English");
  EXPECT_FALSE(PickListRow(dialog_, kPlainList, 2));
}

TEST_F(MemoryDialogTest, TypingSetsTheModifiedFlagAndSettingTextClearsIt) {
  std::string text;
  ASSERT_TRUE(GetItemText(dialog_, kEdit, &text));
  EXPECT_EQ(text, "start");
  EXPECT_FALSE(IsEditModified(dialog_, kEdit));
  // Typing replaces the whole text, "start" becoming "42", and unlike SetItemText it marks the
  // field as modified.
  ASSERT_TRUE(TypeIntoControl(dialog_, kEdit, "42"));
  EXPECT_TRUE(IsEditModified(dialog_, kEdit));
  ASSERT_TRUE(GetItemText(dialog_, kEdit, &text));
  EXPECT_EQ(text, "42");
  SetItemText(dialog_, kEdit, "7");
  EXPECT_FALSE(IsEditModified(dialog_, kEdit));
  // The list's edit part has a modified flag of its own, and SetEditModified can clear it without
  // touching the text.
  TypeIntoControl(dialog_, kSortedList, "Par");
  EXPECT_TRUE(IsEditModified(dialog_, kSortedList));
  SetEditModified(dialog_, kSortedList, false);
  EXPECT_FALSE(IsEditModified(dialog_, kSortedList));
  // Two entries for two typed texts: SetItemText and SetEditModified add none, so a handler that
  // sets text is not called back for its own change.
  const std::vector<std::pair<int, DialogNotification>> expected = {
      {kEdit, DialogNotification::EditChanged}, {kSortedList, DialogNotification::EditChanged}};
  EXPECT_EQ(heard_.commands, expected);
}

TEST_F(MemoryDialogTest, ClicksToggleCheckBoxesFirstAndRefuseWhatAUserCouldNotClick) {
  ASSERT_TRUE(ClickControl(dialog_, kCheck));
  EXPECT_TRUE(IsChecked(dialog_, kCheck));
  SetCheck(dialog_, kCheck, false);
  EXPECT_FALSE(IsChecked(dialog_, kCheck));
  EXPECT_FALSE(ClickControl(dialog_, kEdit));  // not a button
  EXPECT_FALSE(ClickControl(dialog_, 999));
  EnableControl(dialog_, kCheck, false);
  EXPECT_FALSE(ClickControl(dialog_, kCheck));
  // Enabled again before it is hidden, so that the next refusal can only come from the control
  // being invisible.
  EnableControl(dialog_, kCheck, true);
  ShowControl(dialog_, kCheck, false);
  EXPECT_FALSE(ClickControl(dialog_, kCheck));
  // Only the first click got through. The refused clicks and the handler-side SetCheck sent no
  // command.
  EXPECT_EQ(heard_.commands.size(), 1u);

  // Escape arrives as kCommandCancel, on which the recording handler ends the dialog with that
  // same id as its result.
  ASSERT_TRUE(PressEscape(dialog_));
  int result = 0;
  ASSERT_TRUE(MemoryDialogEnded(dialog_, &result));
  EXPECT_EQ(result, kCommandCancel);
  EXPECT_FALSE(ClickControl(dialog_, kButton)) << "an ended dialog takes no more input";
}

TEST_F(MemoryDialogTest, MessageBoxesAreAnsweredFromTheScriptAndRecorded) {
  // One answer for two clicks: the first box takes Yes, and the second finds the script empty and
  // gets No, the answer of a closed Yes/No box.
  script_.messageAnswers = {MessageAnswer::Yes};
  ASSERT_TRUE(ClickControl(dialog_, kButton));
  EXPECT_EQ(heard_.lastAnswer, MessageAnswer::Yes);
  ASSERT_TRUE(ClickControl(dialog_, kButton));  // the script has run out: the box is closed
  EXPECT_EQ(heard_.lastAnswer, MessageAnswer::No);
  // The box that found no scripted answer is recorded too, so the count is of boxes shown, not of
  // answers used.
  ASSERT_EQ(script_.messageBoxes.size(), 2u);
  const MessageBoxRequest& box = script_.messageBoxes[0];
  EXPECT_EQ(box.text, "Delete?");
  EXPECT_EQ(box.caption, "Deleting");
  EXPECT_EQ(box.icon, MessageIcon::Warning);
  EXPECT_EQ(box.buttons, MessageButtons::YesNo);
  EXPECT_EQ(box.defaultButton, 1);
  const std::vector<DialogCall>& calls = MemoryDialogCalls(dialog_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, "ShowMessageBox");
  EXPECT_EQ(calls.back().text, "Delete?");
}

TEST_F(MemoryDialogTest, TimersRunUntilStopped) {
  int period = 0;
  EXPECT_FALSE(FireTimer(dialog_, 3));
  StartDialogTimer(dialog_, 3, 100);
  StartDialogTimer(dialog_, 3, 250);  // restarting keeps one timer at the new period
  StartDialogTimer(dialog_, 4, 10);
  ASSERT_TRUE(IsTimerRunning(dialog_, 3, &period));
  EXPECT_EQ(period, 250);
  EXPECT_TRUE(FireTimer(dialog_, 3));  // the handler stops each timer it hears
  EXPECT_FALSE(IsTimerRunning(dialog_, 3, &period));
  EXPECT_FALSE(FireTimer(dialog_, 3));
  EXPECT_TRUE(FireTimer(dialog_, 4));
  // The refused firings of timer 3, before its start and after its stop, never reached the
  // handler; only the two accepted ones are here.
  EXPECT_EQ(heard_.timers, (std::vector<int>{3, 4}));
}

// A worker's call runs on the dialog's thread, where the driver runs it; once
// the dialog has ended, calls are refused instead of waiting for ever.
TEST_F(MemoryDialogTest, WorkerCallsRunOnTheDialogsThreadUntilItEnds) {
  struct Visit {
    std::thread::id ranOn;
    int runs = 0;
  } visit;
  // Ending the dialog within the first call is what makes the worker's second call come back
  // refused instead of waiting.
  const auto recordAndEnd = [](Dialog* dialog, void* context) {
    Visit* visit = static_cast<Visit*>(context);
    visit->ranOn = std::this_thread::get_id();
    ++visit->runs;
    SetProgressPosition(dialog, kProgress, 100);
    EndDialog(dialog, 1);
  };
  // Both flags start opposite to what is expected, so the worker has to have written them for the
  // checks below to pass.
  bool firstRan = false;
  bool secondRan = true;
  std::thread worker([&] {
    firstRan = CallOnDialogThread(dialog_, recordAndEnd, &visit);
    secondRan = CallOnDialogThread(dialog_, recordAndEnd, &visit);
  });
  // Waits until the worker's call is queued. The worker stays blocked in it until this thread,
  // which plays the dialog's thread, runs the call.
  ASSERT_TRUE(WaitForDialogThreadCall(dialog_, 10000));
  EXPECT_EQ(visit.runs, 0) << "ran before the dialog's thread took it";
  RunDialogThreadCalls(dialog_);
  // Joining comes before the flags are read, since the worker writes secondRan only after the
  // dialog has ended.
  worker.join();
  EXPECT_TRUE(firstRan);
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(visit.runs, 1);
  EXPECT_EQ(visit.ranOn, std::this_thread::get_id());
  EXPECT_EQ(GetProgressPosition(dialog_, kProgress), 100);
  EXPECT_FALSE(WaitForDialogThreadCall(dialog_, 1));
}

TEST_F(MemoryDialogTest, ProgressStaysWithinItsRange) {
  EXPECT_TRUE(SetProgressRange(dialog_, kProgress, 0, 100));
  // With the range 0 to 100, 130 is held at 100 and -5 at 0; a value inside, such as 40, is kept.
  for (const auto& [set, shown] : std::vector<std::pair<int, int>>{{40, 40}, {130, 100}, {-5, 0}}) {
    SetProgressPosition(dialog_, kProgress, set);
    EXPECT_EQ(GetProgressPosition(dialog_, kProgress), shown) << set;
  }
  // A range whose ends are equal has no length and is refused.
  EXPECT_FALSE(SetProgressRange(dialog_, kProgress, 10, 10));
  // -1 marks a control that is not a progress bar; the clamped range above cannot produce it.
  EXPECT_EQ(GetProgressPosition(dialog_, kButton), -1);
}

TEST_F(MemoryDialogTest, EveryCallOfTheHandlerIsLogged) {
  // Empties the log first, so that the count of three covers only the calls made in this test.
  ClearMemoryDialogCalls(dialog_);
  SetDialogTitle(dialog_, " Velmora");
  SetItemText(dialog_, kEdit, "55");
  SelectListItem(dialog_, kSortedList, -1);
  const std::vector<DialogCall>& calls = MemoryDialogCalls(dialog_);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "SetDialogTitle");
  EXPECT_EQ(calls[0].text, " Velmora");
  EXPECT_EQ(calls[1].function, "SetItemText");
  EXPECT_EQ(calls[1].controlId, kEdit);
  EXPECT_EQ(calls[1].text, "55");
  // Clearing the selection is logged as well, with the requested row, -1, in the number field.
  EXPECT_EQ(calls[2].number, -1);
  EXPECT_EQ(GetDialogTitle(dialog_), " Velmora");
}

// A nested dialog runs on the same script; the test drives it, or it is cancelled.
TEST(MemoryNestedDialogTest, ChildDialogIsDrivenByTheScriptOrCancelled) {
  MemoryDialogScript script;
  DialogHandler about;
  about.command = [](Dialog* dialog, void*, int id, DialogNotification) {
    if (id == kCommandOk || id == kCommandCancel) EndDialog(dialog, id);
  };
  Dialog* owner = OpenMemoryDialog(kTemplate, DialogHandler{}, &script);
  // No driveChild is set yet, so nothing would ever press a button in the child; it is cancelled
  // instead of blocking the test.
  EXPECT_EQ(RunModalDialog(owner, AboutDialogTemplate(), about), kCommandCancel);
  // The click sends kCommandOk to the child's handler, which ends the dialog with that id, and
  // RunModalDialog returns it.
  script.driveChild = [](Dialog* child, void*) { EXPECT_TRUE(ClickControl(child, kCommandOk)); };
  EXPECT_EQ(RunModalDialog(owner, AboutDialogTemplate(), about), kCommandOk);
  EXPECT_EQ(MemoryDialogCalls(owner).back().function, "RunModalDialog");
  // For a nested dialog the logged controlId is the id of the child's template, not of a control
  // in the owner.
  EXPECT_EQ(MemoryDialogCalls(owner).back().controlId, kAboutDialogId);
  CloseMemoryDialog(owner);
}

TEST(DialogTemplatesTest, ConfigurationAndAboutTemplatesHoldTheirControls) {
  struct Case {
    const DialogTemplate* dialog;
    int id;
    ControlKind kind;
    DialogUnitRect rect;
    unsigned style;
  };
  const Case cases[] = {
      {&ConfigDialogTemplate(), 1002, ControlKind::ListWithEdit, {211, 42, 114, 129}, kStyleSorted | kStyleVerticalScroll},
      {&ConfigDialogTemplate(), 1008, ControlKind::EditField, {123, 137, 23, 12}, kStyleAutoHorizontalScroll | kStyleBorder},
      {&ConfigDialogTemplate(), 1009, ControlKind::PushButton, {153, 112, 44, 12}, kStyleFlat},
      {&ConfigDialogTemplate(), 1013, ControlKind::Label, {225, 30, 103, 8}, kStyleAlignCentre},
      {&ConfigDialogTemplate(), 1021, ControlKind::DropDownList, {262, 7, 64, 75}, 0},
      {&ConfigDialogTemplate(), kCommandOk, ControlKind::PushButton, {274, 174, 50, 14}, 0},
      {&ConfigDialogTemplate(), 1027, ControlKind::CheckBox, {7, 63, 178, 10}, 0},
      {&AboutDialogTemplate(), kCommandOk, ControlKind::PushButton, {84, 94, 41, 14}, kStyleDefaultButton},
      {&AboutDialogTemplate(), 1023, ControlKind::PushButton, {45, 78, 125, 14}, kStyleFlat},
  };
  for (const Case& c : cases) {
    const ControlTemplate* control = FindControlTemplate(*c.dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->kind, c.kind) << c.id;
    EXPECT_EQ(control->rect.x, c.rect.x) << c.id;
    EXPECT_EQ(control->rect.y, c.rect.y) << c.id;
    EXPECT_EQ(control->rect.width, c.rect.width) << c.id;
    EXPECT_EQ(control->rect.height, c.rect.height) << c.id;
    // Compares the whole set of flags, so a style bit too many fails just as a missing one does.
    EXPECT_EQ(control->style, c.style) << c.id;
  }
  EXPECT_EQ(ConfigDialogTemplate().controls.size(), 25u);
  EXPECT_EQ(AboutDialogTemplate().controls.size(), 10u);
  // No id twice within a dialog, and no default button in the configuration dialog.
  for (const DialogTemplate* dialog : {&ConfigDialogTemplate(), &AboutDialogTemplate()}) {
    for (const ControlTemplate& control : dialog->controls) {
      if (control.id != kUnnamedControl) {
        // Compares addresses: if two controls shared an id, one lookup could not return both, and
        // at least one of them would fail. Hence the loop needs references to the stored controls,
        // not copies.
        EXPECT_EQ(FindControlTemplate(*dialog, control.id), &control) << control.id;
      }
      if (dialog == &ConfigDialogTemplate()) {
        EXPECT_FALSE(control.style & kStyleDefaultButton) << control.id;
      }
    }
  }
}

}  // namespace
