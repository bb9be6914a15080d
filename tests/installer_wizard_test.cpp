// The installer's two dialogs on the backend without a display: the main
// dialog's language, folder and questions, and the progress dialog's timed
// sequence with its worker, in a home folder of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "installer/desktop_entry.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/registration.h"
#include "installer/wizard.h"
#include "platform/dialogs/dialog_memory.h"
#include "tests/config_home_fixture.h"

namespace {

// Runs the installer's two dialogs against an in-memory backend, where clicks, typed text, timers
// and picked rows are calls made by the test. A test opens a dialog from its template and handler,
// acts on it, then reads back its controls, the message boxes recorded in the script and the
// InstallerRun that the handler shares with the test. The progress dialog needs a fixed order: the
// extract timer, the conversion timer, a wait for the worker's call, then running that call on the
// test's own thread. Texts come out in Windows-1251 and are turned into UTF-8 before they are
// compared with literals. The texture conversion is tested at the end by a direct call, without a
// dialog.
std::string Utf8(const std::string& text) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, text, &utf8);
  return utf8;
}

// Holds at most one open dialog at a time. A test that opens several closes each one and sets
// dialog_ back to null, so that TearDown does not close it a second time.
class WizardTest : public ConfigHomeTest {
 protected:
  // The base runs first because home_ is built from configHome_. HOME must point there before a
  // dialog opens, since the default folder and "~" are derived from it. XDG_DATA_HOME is cleared
  // because the tests expect the default under ~/.local/share, and LC_ALL is pinned so that the
  // language does not depend on the machine.
  void SetUp() override {
    ConfigHomeTest::SetUp();
    home_ = configHome_ + "/home";
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }

  // The dialog goes before the run is finished, because its handler was given the address of run_.
  // A test that stops at a failed ASSERT leaves its dialog open, and this is where that one is
  // closed.
  void TearDown() override {
    if (dialog_ != nullptr) CloseMemoryDialog(dialog_);
    FinishInstallerRun(&run_);
    unsetenv("LC_ALL");
    ConfigHomeTest::TearDown();
  }

  // Overwrites dialog_ without closing what it held, so a caller that opens again must close the
  // former dialog first.
  Dialog* OpenMain() {
    dialog_ = OpenMemoryDialog(MainDialogTemplate(), MainDialogHandler(&run_), &script_);
    return dialog_;
  }

  // As the main dialog leaves things when the user presses Install.
  Dialog* OpenProgress(const std::string& folder) {
    // No main dialog has run in these tests, so the text table is built and a language chosen
    // here. English is fixed so that the messages can be compared literally. The folder goes into
    // the state before the dialog opens, in the form Install stores it, with a trailing slash.
    BuildInstallerTextTable();
    SelectInstallerTextLanguage(INSTALLER_ENGLISH);
    run_.state.installFolder = folder;
    dialog_ = OpenMemoryDialog(ProgressDialogTemplate(), ProgressDialogHandler(&run_), &script_);
    return dialog_;
  }

  std::string Text(int controlId) {
    std::string text;
    GetItemText(dialog_, controlId, &text);
    return Utf8(text);
  }

  // Filters the backend's record of calls instead of reading the bar, so positions that were
  // overwritten within one timer event are seen too, in order. The record reaches back to the last
  // ClearMemoryDialogCalls.
  std::vector<int> ProgressSteps() {
    std::vector<int> steps;
    for (const DialogCall& call : MemoryDialogCalls(dialog_)) {
      if (call.function == "SetProgressPosition" && call.controlId == PROGRESS_BAR) steps.push_back(call.number);
    }
    return steps;
  }

  std::string home_;
  // Declared in the fixture so that it outlives each dialog whose handler points at it. It also
  // carries its state from one dialog to the next within a test.
  InstallerRun run_;
  // Supplies the answers to message boxes and folder pickers and collects what was shown. The
  // boxes pile up over all dialogs of a test, so loops that count them clear the list first.
  MemoryDialogScript script_;
  // Null means that there is nothing for TearDown to close.
  Dialog* dialog_ = nullptr;
};

// Ukrainian and Kazakh locales give Russian as the Russian one does, while German falls back to
// English. The second half changes the language in an open dialog, where texts already shown must
// be replaced.
TEST_F(WizardTest, LanguageFollowsTheLocaleAndTheListAndRenamesEverything) {
  struct Case {
    const char* locale;
    bool russian;
    const char* install;
    const char* caption;
  };
  const Case cases[] = {
      {"en_US.UTF-8", false, "Install", "Setup - Velmora 3D Screensaver"},
      {"de_DE.UTF-8", false, "Install", "Setup - Velmora 3D Screensaver"},
      {"uk_UA.UTF-8", true, "Установить", "Установка заставки Velmora 3D"},
      {"ru_RU.UTF-8", true, "Установить", "Установка заставки Velmora 3D"},
      {"kk_KZ.UTF-8", true, "Установить", "Установка заставки Velmora 3D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    OpenMain();
    EXPECT_EQ(GetListSelection(dialog_, MAIN_LANGUAGE_LIST), c.russian ? 1 : 0);
    EXPECT_EQ(run_.state.language, c.russian ? INSTALLER_RUSSIAN : INSTALLER_ENGLISH);
    EXPECT_EQ(Text(MAIN_INSTALL_BUTTON), c.install);
    EXPECT_EQ(Utf8(GetDialogTitle(dialog_)), c.caption);
    EXPECT_EQ(Text(MAIN_FOLDER_FIELD), home_ + "/.local/share/Velmora 3D");
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }

  // The loop ended with a Kazakh locale, which opens in Russian. Starting from English makes the
  // pick of row 1 a real change.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  OpenMain();
  ASSERT_TRUE(PickListRow(dialog_, MAIN_LANGUAGE_LIST, 1));
  EXPECT_EQ(run_.state.language, INSTALLER_RUSSIAN);
  EXPECT_EQ(Text(MAIN_BROWSE_BUTTON), "Сменить");
  EXPECT_EQ(Text(MAIN_FOLDER_LABEL), "Заставка будет установлена в следующий каталог:");
  EXPECT_EQ(Text(MAIN_LANGUAGE_LABEL), "Язык");
  EXPECT_EQ(Text(MAIN_WALLPAPER_CHECK), "Также сделать фоном рабочего стола");
  EXPECT_EQ(Text(MAIN_IDLE_CHECK), "Запускать при бездействии компьютера (Wayland)");
  // The welcome text is painted and belongs to no control, so renaming the controls would leave it
  // in the old language unless a repaint is asked for.
  EXPECT_TRUE(MemoryDialogNeedsPaint(dialog_));
  ASSERT_TRUE(PickListRow(dialog_, MAIN_LANGUAGE_LIST, 0));
  EXPECT_EQ(Text(MAIN_WALLPAPER_CHECK), "Also use as desktop background");
  EXPECT_EQ(Text(MAIN_IDLE_CHECK), "Start when the computer is idle (Wayland)");
}

// The background is the user's choice: off until the box is ticked, taken at
// Install, and refused there for a folder systemd could not start it from.
TEST_F(WizardTest, WallpaperBoxIsOffUntilTickedAndTakenAtInstall) {
  struct Case {
    const char* label;
    // Each click toggles the box, which starts unticked: of the counts used here, 0 and 2 leave it
    // off and 1 leaves it on.
    int clicks;
    std::string folder;
    bool ended;
  };
  const Case cases[] = {
      {"left alone", 0, "/opt/velmora", true},
      {"ticked", 1, "/opt/velmora", true},
      {"ticked and unticked", 2, "/opt/velmora", true},
      {"ticked, a folder with a quote", 1, "/opt/\"velmora\"", false},
      {"unticked, a folder with a quote", 0, "/opt/\"velmora\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this, the folder taken by an accepted case would still be in the state when a later
    // case expects a refused Install to have left it empty.
    run_.state = InstallerState{};
    script_.messageBoxes.clear();
    OpenMain();
    EXPECT_FALSE(IsChecked(dialog_, MAIN_WALLPAPER_CHECK));
    for (int i = 0; i < c.clicks; ++i) ASSERT_TRUE(ClickControl(dialog_, MAIN_WALLPAPER_CHECK));
    ASSERT_TRUE(TypeIntoControl(dialog_, MAIN_FOLDER_FIELD, c.folder));
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    int result = 0;
    // The quoted folder stops Install just when the box is ticked. The same folder with the box
    // unticked goes through, so the refusal belongs to the background and not to the folder
    // itself.
    EXPECT_EQ(MemoryDialogEnded(dialog_, &result), c.ended);
    if (c.ended) {
      EXPECT_EQ(run_.state.useAsWallpaper, c.clicks == 1);
      EXPECT_TRUE(script_.messageBoxes.empty());
    } else {
      EXPECT_EQ(run_.state.installFolder, "") << "nothing taken from a refused Install";
      ASSERT_EQ(script_.messageBoxes.size(), 1u);
      EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
      EXPECT_EQ(Utf8(script_.messageBoxes[0].text),
                "The desktop background cannot be renewed from a folder\n\rwhose path holds quotes or backslashes.");
      // A refusal must leave the dialog open, so that the user can type another folder or untick
      // the box.
      EXPECT_TRUE(IsMemoryDialogVisible(dialog_));
    }
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }
}

// The welcome text sits right of the picture, from its middle in English and
// from two fifths down in Russian, whose text has two lines.
TEST_F(WizardTest, WelcomeTextIsPaintedBesideThePicture) {
  OpenMain();
  PixelRect picture;
  // The expected place is worked out from the picture and the client area as the backend reports
  // them, so moving the picture in the template does not break the test.
  ASSERT_TRUE(GetControlPixelRect(dialog_, MAIN_PICTURE, &picture));
  int width = 0;
  int height = 0;
  GetDialogClientSize(dialog_, &width, &height);
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(PickListRow(dialog_, MAIN_LANGUAGE_LIST, row));
    const std::vector<PaintedText> painted = PaintMemoryDialog(dialog_);
    // Everything else the dialog shows is in controls; a second painted text would mean that
    // something is drawn twice or in the wrong place.
    ASSERT_EQ(painted.size(), 1u);
    const PaintedText& welcome = painted[0];
    EXPECT_EQ(Utf8(welcome.text), row == 0 ? "Welcome to Velmora 3D Setup program."
                                            : "Добро пожаловать в программу\n\rустановки Velmora 3D");
    EXPECT_EQ(welcome.rect.x, picture.x + picture.width + 3);
    // Integer arithmetic in pixels: a picture at y 10 with a height of 100 puts the English text
    // at 10 + 50 = 60 and the Russian at 10 + 200 / 5 = 50.
    EXPECT_EQ(welcome.rect.y, row == 0 ? picture.y + picture.height / 2 : picture.y + picture.height * 2 / 5);
    // The rectangle reaches the right and bottom edges of the client area, so the text is centred
    // in the whole space beside the picture.
    EXPECT_EQ(welcome.rect.x + welcome.rect.width, width);
    EXPECT_EQ(welcome.rect.y + welcome.rect.height, height);
    EXPECT_EQ(welcome.align, TextAlign::Centre);
    EXPECT_EQ(welcome.font.pixelHeight, 14);
    EXPECT_EQ(welcome.font.weight, 600);
  }
}

// A slash already typed is not doubled, and "~" counts as the home folder when it stands alone or
// before a slash. "~other/x" is therefore an ordinary relative path and not another user's home.
TEST_F(WizardTest, InstallTakesTheFolderAbsoluteWithATrailingSlashOrRefusesAnEmptyOrOverlongOne) {
  struct Case {
    std::string typed;
    std::string folder;
  };
  // Relative folders are resolved against the process's working directory, which the test reads
  // instead of assuming.
  const std::string current = std::filesystem::current_path().string();
  const Case cases[] = {
      {"/opt/velmora", "/opt/velmora/"},
      {"/opt/velmora/", "/opt/velmora/"},
      {"/home/анна/Велмора", "/home/анна/Велмора/"},  // kept as the file system's bytes
      // The daemon starts the saver elsewhere: a relative folder is made
      // absolute, "~" is the home folder as a user means it.
      {"relative dir", current + "/relative dir/"},
      {"~/Velmora", home_ + "/Velmora/"},
      {"~", home_ + "/"},
      {"~other/x", current + "/~other/x/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenMain();
    ASSERT_TRUE(TypeIntoControl(dialog_, MAIN_FOLDER_FIELD, c.typed));
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    int result = 0;
    ASSERT_TRUE(MemoryDialogEnded(dialog_, &result));
    EXPECT_EQ(result, MAIN_INSTALL_BUTTON);
    EXPECT_FALSE(IsMemoryDialogVisible(dialog_));
    EXPECT_EQ(run_.state.installFolder, c.folder);
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }

  // The second path is the leading slash plus MAX_TYPED_FOLDER_LENGTH letters, so it is exactly
  // one character over the limit.
  for (const std::string& refused : {std::string(), "/" + std::string(MAX_TYPED_FOLDER_LENGTH, 'x')}) {
    // Traces the length, since the path itself would be empty or too long to read.
    SCOPED_TRACE(refused.size());
    script_.messageBoxes.clear();
    OpenMain();
    ASSERT_TRUE(TypeIntoControl(dialog_, MAIN_FOLDER_FIELD, refused));
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    int result = 0;
    EXPECT_FALSE(MemoryDialogEnded(dialog_, &result));
    ASSERT_EQ(script_.messageBoxes.size(), 1u);
    EXPECT_EQ(script_.messageBoxes[0].caption, "Velmora 3D");
    EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
    // Both sides are in the installer's code page here, so no conversion is needed. The two
    // refusals must show different texts.
    EXPECT_EQ(script_.messageBoxes[0].text,
              GetInstallerText(refused.empty() ? INSTALLER_TEXT_FOLDER_MISSING : INSTALLER_TEXT_FOLDER_TOO_LONG));
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }
}

TEST_F(WizardTest, BrowseReplacesTheWholeFolder) {
  OpenMain();
  // Answers are used in the order they are queued: the first picker returns a folder, the second
  // is cancelled.
  script_.folderAnswers.push_back({true, "/srv/screen savers"});
  script_.folderAnswers.push_back({false, ""});
  ASSERT_TRUE(ClickControl(dialog_, MAIN_BROWSE_BUTTON));
  // The chosen path stands alone: nothing of the default, such as its last folder "Velmora 3D", is
  // appended to it.
  EXPECT_EQ(Text(MAIN_FOLDER_FIELD), "/srv/screen savers");
  ASSERT_TRUE(ClickControl(dialog_, MAIN_BROWSE_BUTTON));  // cancelled: the field stays
  EXPECT_EQ(Text(MAIN_FOLDER_FIELD), "/srv/screen savers");
  ASSERT_EQ(script_.folderPickerTitles.size(), 2u);
  EXPECT_EQ(Utf8(script_.folderPickerTitles[0]), "Select a folder in the list below, then click OK");
}

TEST_F(WizardTest, CancelAsksAndOnlyOkEndsTheProgram) {
  OpenMain();
  // One answer for each attempt: Cancel for the button, which keeps the dialog open, then Ok for
  // Escape, which ends it. Both ways must ask the same question.
  script_.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Ok};
  ASSERT_TRUE(ClickControl(dialog_, MAIN_CANCEL_BUTTON));
  int result = 0;
  EXPECT_FALSE(MemoryDialogEnded(dialog_, &result));
  ASSERT_TRUE(PressEscape(dialog_));
  ASSERT_TRUE(MemoryDialogEnded(dialog_, &result));
  EXPECT_EQ(result, kCommandCancel);
  ASSERT_EQ(script_.messageBoxes.size(), 2u);
  const MessageBoxRequest& question = script_.messageBoxes[0];
  EXPECT_EQ(Utf8(question.text), "Setup is not complete.\n\rYou really want to exit Setup?");
  EXPECT_EQ(question.caption, "Velmora 3D");
  EXPECT_EQ(question.icon, MessageIcon::Information);
  EXPECT_EQ(question.buttons, MessageButtons::OkCancel);
  EXPECT_EQ(question.defaultButton, 1);
  EXPECT_TRUE(question.topmost);
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath())) << "nothing is written before Install";
}

// The whole sequence, timer by timer: settings, copying with the bar's
// fifteen steps, then the worker's conversion with the bar running round, then the
// final message.
TEST_F(WizardTest, ProgressDialogRunsItsStepsInOrderAndEndsWithTheFinalMessage) {
  const std::string folder = home_ + "/Velmora 3D/";
  OpenProgress(folder);
  EXPECT_EQ(Text(PROGRESS_TEXT), "Copying of files");
  int period = 0;
  ASSERT_TRUE(IsTimerRunning(dialog_, TIMER_EXTRACT, &period));
  EXPECT_EQ(period, 10);

  // Drops whatever was recorded while the dialog opened, so that the list below holds the
  // positions set by copying alone.
  ClearMemoryDialogCalls(dialog_);
  ASSERT_TRUE(FireTimer(dialog_, TIMER_EXTRACT));
  // Step n of fifteen stands at n * 100 / 15 rounded down: step 1 gives 6, step 2 gives 13, step 8
  // gives 53 and step 15 exactly 100.
  EXPECT_EQ(ProgressSteps(), (std::vector<int>{6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100}));
  EXPECT_TRUE(run_.state.extractionSucceeded);
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath())) << "the settings change only once every file is there";
  // The timer has to stop after its one run, or the copying would start again. The next stage is
  // begun by a timer of its own.
  EXPECT_FALSE(IsTimerRunning(dialog_, TIMER_EXTRACT, &period));
  ASSERT_TRUE(IsTimerRunning(dialog_, TIMER_START_CONVERSION, &period));
  EXPECT_EQ(period, 1);

  ClearMemoryDialogCalls(dialog_);
  ASSERT_TRUE(FireTimer(dialog_, TIMER_START_CONVERSION));
  EXPECT_EQ(Text(PROGRESS_TEXT), "Unpacking of pictures...");
  ASSERT_TRUE(IsTimerRunning(dialog_, TIMER_PROGRESS_RUNS_ROUND, &period));
  EXPECT_EQ(period, 100);
  // Ticks are fired by hand, so the positions do not depend on how long the worker takes.
  ASSERT_TRUE(FireTimer(dialog_, TIMER_PROGRESS_RUNS_ROUND));
  ASSERT_TRUE(FireTimer(dialog_, TIMER_PROGRESS_RUNS_ROUND));
  // The bar is put back to 0 when the conversion starts, and each of the two ticks moves it on by
  // 2.
  EXPECT_EQ(ProgressSteps(), (std::vector<int>{0, 2, 4}));
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));

  // The worker is a real thread, and its call is queued for the dialog's thread. The wait is
  // bounded so that a stuck worker fails the test instead of hanging it.
  ASSERT_TRUE(WaitForDialogThreadCall(dialog_, 60000)) << "the worker never handed over";
  // Nothing of the ending happens until this runs the queued call: the settings, the hand-over to
  // the daemon, the final message and the closing of the dialog follow from it.
  RunDialogThreadCalls(dialog_);
  int result = 0;
  ASSERT_TRUE(MemoryDialogEnded(dialog_, &result));
  EXPECT_EQ(result, kCommandOk);
  EXPECT_FALSE(IsMemoryDialogVisible(dialog_));
  // The running bar had been left at 4 by the ticks above, so the ending must set it to full
  // itself.
  EXPECT_EQ(GetProgressPosition(dialog_, PROGRESS_BAR), 100);
  EXPECT_EQ(run_.outcome, InstallerOutcome::Complete);
  ASSERT_EQ(script_.messageBoxes.size(), 1u);
  EXPECT_EQ(script_.messageBoxes[0].text, "Setup is complete");
  EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Information);
  EXPECT_TRUE(script_.messageBoxes[0].topmost);
  EXPECT_TRUE(std::filesystem::exists(folder + "earth.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder + "earth.jpg"));
  // The settings must name the converted bitmap by its full path, because the JPEG it was made
  // from is gone by now.
  EXPECT_NE(ReadWholeFile(SettingsFilePath()).value_or("").find("\"textures00\"=\"" + folder + "earth.bmp\""),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home_ + "/.xscreensaver"));
  // The units would lie under XDG_CONFIG_HOME, which this fixture keeps apart from the home
  // folder.
  EXPECT_FALSE(std::filesystem::exists(configHome_ + "/systemd")) << "no background unless chosen";
}

// Every file in place, but the daemon's file cannot be read (a folder has its
// name): the screen saver would never run, and setup says so.
TEST_F(WizardTest, AFailedHandOverLeavesSetupNotComplete) {
  std::filesystem::create_directory(home_ + "/.xscreensaver");
  OpenProgress(home_ + "/Velmora 3D/");
  ASSERT_TRUE(FireTimer(dialog_, TIMER_EXTRACT));
  ASSERT_TRUE(FireTimer(dialog_, TIMER_START_CONVERSION));
  ASSERT_TRUE(WaitForDialogThreadCall(dialog_, 60000)) << "the worker never handed over";
  RunDialogThreadCalls(dialog_);
  EXPECT_EQ(run_.outcome, InstallerOutcome::NotComplete);
  // The order matters: the warning gives the cause first, then the final message states the
  // result.
  ASSERT_EQ(script_.messageBoxes.size(), 2u);
  EXPECT_EQ(script_.messageBoxes[0].text, "Can't make Velmora 3D the screen saver in ~/.xscreensaver");
  EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(script_.messageBoxes[1].text, "Setup is not complete");
  // The folder in the way must survive, neither deleted nor replaced by a file.
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/.xscreensaver"));
}

TEST_F(WizardTest, CancelWhileConvertingInterruptsWithoutHandOver) {
  OpenProgress(home_ + "/Velmora 3D/");
  ASSERT_TRUE(FireTimer(dialog_, TIMER_EXTRACT));
  ASSERT_TRUE(FireTimer(dialog_, TIMER_START_CONVERSION));
  // Pressed without waiting, so the worker may still be converting or may have just finished. The
  // result is the same, because its queued call is never run here.
  ASSERT_TRUE(PressEscape(dialog_));
  int result = 0;
  ASSERT_TRUE(MemoryDialogEnded(dialog_, &result));
  EXPECT_EQ(result, kCommandCancel);
  EXPECT_EQ(run_.outcome, InstallerOutcome::Interrupted);
  // A std::thread that is still joinable when it is destroyed ends the program, and a running
  // worker would go on using state that the test is about to tear down.
  EXPECT_FALSE(run_.worker.joinable()) << "the worker must be gone before the dialog";
  // One box in all: cancelling at this stage is reported without a question first, unlike in the
  // main dialog.
  ASSERT_EQ(script_.messageBoxes.size(), 1u);
  EXPECT_EQ(script_.messageBoxes[0].text, "Setup is interrupted");
  EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.xscreensaver"));
}

// Settings that cannot be written come last, after every file: the files
// are in place, but the screen saver would not find them, so there is no
// hand-over and setup says where it could not write.
TEST_F(WizardTest, SettingsThatCannotBeWrittenLeaveSetupNotCompleteWithoutHandOver) {
  // The parent has to exist first, since an ofstream creates no folders. The plain file put at
  // SettingsFolder() then keeps the settings folder from being made.
  std::filesystem::create_directories(configHome_);
  { std::ofstream(SettingsFolder()) << "in the way"; }
  const std::string folder = home_ + "/Velmora 3D/";
  OpenProgress(folder);
  ASSERT_TRUE(FireTimer(dialog_, TIMER_EXTRACT));
  // Copying still succeeds, because the settings are not touched until the files are in place.
  EXPECT_TRUE(run_.state.extractionSucceeded);
  ASSERT_TRUE(FireTimer(dialog_, TIMER_START_CONVERSION));
  ASSERT_TRUE(WaitForDialogThreadCall(dialog_, 60000)) << "the worker never handed over";
  RunDialogThreadCalls(dialog_);
  EXPECT_EQ(run_.outcome, InstallerOutcome::NotComplete);
  ASSERT_EQ(script_.messageBoxes.size(), 2u);
  EXPECT_EQ(script_.messageBoxes[0].text, "Can't write the settings to " + SettingsFilePath());
  EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(script_.messageBoxes[1].text, "Setup is not complete");
  EXPECT_TRUE(std::filesystem::exists(folder + "earth.bmp"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.xscreensaver")) << "no hand-over";
  // The file that stood in the way must keep its content.
  EXPECT_EQ(ReadWholeFile(SettingsFolder()), "in the way");
}

// A folder that cannot be made is refused at Install, naming the folder and
// why, in the installer's language; the dialog stays for another folder and
// nothing is written.
TEST_F(WizardTest, InstallRefusesAFolderThatCannotBeMadeAndSaysWhy) {
  { std::ofstream(home_ + "/a file") << "in the way"; }
  // The first case types the path of a file itself, the second a folder below that file. Both give
  // the same reason, once in English and once in Russian.
  struct Case {
    std::string typed;
    int languageRow;
    std::string message;
  };
  // One byte more than the 255 that common Linux file systems allow for a single name, while the
  // path as a whole stays short.
  const std::string longName(256, 'n');
  const Case cases[] = {
      {home_ + "/a file", 0,
       "Can't make the folder " + home_ + "/a file/\n\rA file stands where a folder of that path must be."},
      {home_ + "/a file/Velmora", 1,
       "Невозможно создать каталог " + home_ + "/a file/Velmora/\n\rНа месте каталога из этого пути находится файл."},
      {"/" + longName, 0, "Can't make the folder /" + longName + "/\n\rA name in the path is too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    script_.messageBoxes.clear();
    OpenMain();
    ASSERT_TRUE(PickListRow(dialog_, MAIN_LANGUAGE_LIST, c.languageRow));
    ASSERT_TRUE(TypeIntoControl(dialog_, MAIN_FOLDER_FIELD, c.typed));
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    int result = 0;
    EXPECT_FALSE(MemoryDialogEnded(dialog_, &result));
    EXPECT_TRUE(IsMemoryDialogVisible(dialog_));
    ASSERT_EQ(script_.messageBoxes.size(), 1u);
    EXPECT_EQ(Utf8(script_.messageBoxes[0].text), c.message);
    EXPECT_EQ(script_.messageBoxes[0].icon, MessageIcon::Warning);
    // Holds for every case without resetting the state, because each Install in this test is
    // refused before the folder is stored.
    EXPECT_EQ(run_.state.installFolder, "");
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/bin/Velmora.scr"));
}

// The start when idle is the user's choice too: off at first, ten minutes
// when ticked. Run again over an installation, setup offers it ticked when
// its own entry starts velmora-idle, and keeps that entry's minutes; the
// user's own copy of the package's entry is no choice of setup's.
TEST_F(WizardTest, IdleBoxOffersWhatSetupWroteAndKeepsItsMinutes) {
  // These files make the folder count as an installation. One letter of content is enough, since
  // setup is expected to go by their presence here.
  const std::string installed = home_ + "/VelmoraGUI";
  std::filesystem::create_directories(installed);
  for (const char* name : {"earth.bmp", "earth_small.bmp", "clouds.bmp", "clouds_small.bmp", "town_en", "town_ru"}) {
    std::ofstream(installed + "/" + name) << "x";
  }
  const std::string entry = configHome_ + "/autostart/velmora-idle.desktop";
  struct Case {
    const char* label;
    bool installation;
    const char* entry;  // "setup's" (25 minutes), "the user's" or "none"
    int clicks;
    bool tickedAtFirst;
    // Zero means no start when idle. DEFAULT_IDLE_MINUTES applies to a box ticked afresh, while 25
    // can only come from the entry read back.
    int minutes;
  };
  const Case cases[] = {
      {"fresh, left alone", false, "none", 0, false, 0},
      {"fresh, ticked", false, "none", 1, false, DEFAULT_IDLE_MINUTES},
      {"installed with setup's entry", true, "setup's", 0, true, 25},
      {"installed with setup's entry, unticked", true, "setup's", 1, true, 0},
      {"installed with the user's entry", true, "the user's", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both the settings and the autostart entry decide whether the box starts ticked, so what the
    // case before wrote must go. The installed files can stay, as no case changes them.
    std::filesystem::remove_all(configHome_ + "/velmora");
    std::filesystem::remove_all(configHome_ + "/autostart");
    if (c.installation) {
      InstallerState state;
      state.installFolder = installed + "/";
      ASSERT_TRUE(WriteInstallerSettings(state));
    }
    std::string failedName;
    if (std::string(c.entry) != "none") {
      // Run for the user's entry as well: it creates the autostart folder, and the line below then
      // overwrites the file.
      ASSERT_TRUE(WriteIdleAutostart("/opt/velmora-idle", 25, &failedName));
    }
    // Opening the stream empties the file first. The new entry also starts velmora-idle with 25
    // minutes, but by its bare name, and must not be taken for the one setup wrote.
    if (std::string(c.entry) == "the user's") std::ofstream(entry) << "[Desktop Entry]\nExec=velmora-idle --after 25\n";
    // Clears the minutes that the case before left behind, so that they come from this case's
    // entry or click.
    run_.state = InstallerState{};
    OpenMain();
    EXPECT_EQ(IsChecked(dialog_, MAIN_IDLE_CHECK), c.tickedAtFirst);
    // A click toggles whatever was offered: it ticks the box in a fresh setup, but unticks the one
    // setup's entry had ticked, which gives 0 minutes.
    for (int i = 0; i < c.clicks; ++i) ASSERT_TRUE(ClickControl(dialog_, MAIN_IDLE_CHECK));
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    EXPECT_EQ(run_.state.idleMinutes, c.minutes);
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
  }
}

// Setup run again offers the installation the settings name, so that it
// renews that one: its folder, its language and the background when the
// user's timer is enabled; a folder that no longer holds an installation
// gives the defaults.
TEST_F(WizardTest, MainDialogOffersWhatIsInstalled) {
  // Kept without the trailing slash, as the folder field shows it. The settings below store it
  // with one, and Install adds it again.
  const std::string installed = home_ + "/VelmoraGUI";
  const std::string defaults = home_ + "/.local/share/Velmora 3D";
  const std::string units = configHome_ + "/systemd/user/";
  struct Case {
    const char* label;
    bool settings;
    const char* missingFile;  // removed from the installation, if any
    const char* timer;        // "enabled", "disabled", "masked" or "none"
    std::string folder;
    bool russian;
    bool ticked;
  };
  const Case cases[] = {
      {"nothing installed", false, nullptr, "none", defaults, false, false},
      {"installed, timer enabled", true, nullptr, "enabled", installed, true, true},
      {"installed, timer not linked", true, nullptr, "disabled", installed, true, false},
      {"installed, timer masked", true, nullptr, "masked", installed, true, false},
      {"a city list gone", true, "town_ru", "enabled", defaults, false, false},
      {"a texture gone", true, "clouds_small.bmp", "enabled", defaults, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Settings, units and installed files are all rebuilt for each case, since any one left over
    // could change what the dialog offers.
    std::filesystem::remove_all(configHome_ + "/velmora");
    std::filesystem::remove_all(configHome_ + "/systemd");
    std::filesystem::remove_all(installed);
    std::filesystem::create_directories(installed);
    // An installation as earlier versions made it, without the night textures.
    for (const char* name : {"earth.bmp", "earth_small.bmp", "clouds.bmp", "clouds_small.bmp", "town_en", "town_ru"}) {
      // A single absent file, whether texture or city list, is enough for the folder not to count.
      // The dialog then falls back to the default folder, the locale's language and an unticked
      // box, even with the timer enabled.
      if (c.missingFile == nullptr || std::string(name) != c.missingFile) std::ofstream(installed + "/" + name) << "x";
    }
    if (c.settings) {
      InstallerState state;
      state.installFolder = installed + "/";
      // The fixture's locale is English, so a dialog that opens in Russian can have taken the
      // language from these settings alone.
      state.language = INSTALLER_RUSSIAN;
      ASSERT_TRUE(WriteInstallerSettings(state));
    }
    // A std::string, so that the comparisons below are of text and not of pointers.
    const std::string timer = c.timer;
    if (timer != "none") {
      std::filesystem::create_directories(units + "timers.target.wants");
      if (timer == "masked") {
        std::filesystem::create_symlink("/dev/null", units + "velmora-wallpaper.timer");
      } else {
        std::ofstream(units + "velmora-wallpaper.timer") << "[Timer]\n";
      }
      // The masked timer gets its link too. It differs from the enabled one just in leading to
      // /dev/null, so the link alone must not tick the box.
      if (timer != "disabled") {
        // The relative target is resolved from the folder holding the link, so ".." leads from
        // timers.target.wants back to the units' folder.
        std::filesystem::create_symlink("../velmora-wallpaper.timer", units + "timers.target.wants/velmora-wallpaper.timer");
      }
    }
    OpenMain();
    EXPECT_EQ(Text(MAIN_FOLDER_FIELD), c.folder);
    EXPECT_EQ(GetListSelection(dialog_, MAIN_LANGUAGE_LIST), c.russian ? 1 : 0);
    EXPECT_EQ(Text(MAIN_INSTALL_BUTTON), c.russian ? "Установить" : "Install");
    EXPECT_EQ(IsChecked(dialog_, MAIN_WALLPAPER_CHECK), c.ticked);
    ASSERT_TRUE(ClickControl(dialog_, MAIN_INSTALL_BUTTON));
    EXPECT_EQ(run_.state.installFolder, c.folder + "/");
    // The box was not clicked, so what was offered is what Install takes: running setup again with
    // no changes renews the same choice.
    EXPECT_EQ(run_.state.useAsWallpaper, c.ticked);
    CloseMemoryDialog(dialog_);
    dialog_ = nullptr;
    // Clears the folder, the language and the choices taken at Install, so that the next dialog
    // starts from what is on disk.
    run_.state = InstallerState{};
  }
}

}  // namespace

namespace {

// Damaged and missing textures: each is reported, the others still
// converted, and no JPEG is left whatever became of it.
TEST(TextureConversionTest, ConvertsWhatItCanAndDeletesEveryJpeg) {
  // mkdtemp writes the folder's real name over the six X's, which must end the string. The slash
  // is therefore added only afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-textures-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  folder += '/';
  const std::string data = std::string(VELMORA_SOURCE_DIR) + "/data/";
  std::filesystem::copy_file(data + "earth_small.jpg", folder + "earth_small.jpg");
  std::filesystem::copy_file(data + "clouds_small.jpg", folder + "clouds_small.jpg");
  { std::ofstream(folder + "earth.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture"; }
  // clouds.jpg is missing.
  const std::atomic<bool> stop{false};
  // The result is false because two of the four textures fail, though the other two are still
  // converted. The stop flag stays false, so the failures are not an interruption.
  EXPECT_FALSE(ConvertInstalledTextures(folder, stop));
  EXPECT_FALSE(std::filesystem::exists(folder + "earth.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder + "clouds.bmp"));
  // The exact size also catches a bitmap that was cut short, which a mere check for the file would
  // let pass.
  EXPECT_EQ(std::filesystem::file_size(folder + "earth_small.bmp"), 98358u);
  EXPECT_EQ(std::filesystem::file_size(folder + "clouds_small.bmp"), 98358u);
  // Covers the damaged picture, the one that was never there and the two converted: a failed
  // conversion must not keep its source.
  for (const char* jpeg : {"earth.jpg", "clouds.jpg", "earth_small.jpg", "clouds_small.jpg"}) {
    EXPECT_FALSE(std::filesystem::exists(folder + jpeg)) << jpeg;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
