// The texts of the Windows dialogs in English and in Russian, measured with
// each control's own font as the system draws it: every text has room in its
// control, and no control that grew for its text covers another. The real
// dialogs with their real handlers (the configuration dialog and its About
// dialog, the installer's main dialog); the installer's progress dialog with
// each text its handler shows there. Each dialog is kept as
// build-windows/test-artifacts/win32_texts_<dialog>_<language>.bmp.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_store.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/wizard.h"
#include "platform/win32/dialog_win32.h"
#include "platform/win32/wide_text.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"
#include "tests/win32_dialog_driver.h"
#include "tests/win32_window_picture.h"

namespace {

// How a line of text lies from its pen position: its advance, and the ink of
// its first and last glyphs beyond it (a glyph may reach left of its pen or
// past its advance).
struct MeasuredText {
  int advance = 0;
  int leadingInk = 0;
  int trailingInk = 0;
  int averageCharWidth = 0;

  int Ink() const { return leadingInk + advance + trailingInk; }
};

MeasuredText Measure(HWND control, const std::wstring& text) {
  MeasuredText measured;
  const HDC context = GetDC(control);
  const HGDIOBJ previous = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &size);
  measured.advance = size.cx;
  ABC first{}, last{};
  if (GetCharABCWidthsW(context, text.front(), text.front(), &first) && first.abcA < 0) {
    measured.leadingInk = -first.abcA;
  }
  if (GetCharABCWidthsW(context, text.back(), text.back(), &last) && last.abcC < 0) {
    measured.trailingInk = -last.abcC;
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  measured.averageCharWidth = metrics.tmAveCharWidth;
  SelectObject(context, previous);
  ReleaseDC(control, context);
  return measured;
}

std::wstring ClassName(HWND window) {
  wchar_t name[32] = L"";
  GetClassNameW(window, name, 32);
  return name;
}

RECT RectInDialog(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Described(HWND control, const std::wstring& text, int needed, int width) {
  return "\"" + Utf8FromSystemText(text) + "\" (control " + std::to_string(GetDlgCtrlID(control)) + ") needs " +
         std::to_string(needed) + " pixels, has " + std::to_string(width);
}

// Where a static control puts the pen for a text of this advance: at its left
// edge, its right edge less the advance, or in the middle.
int StaticPen(HWND control, int advance) {
  RECT client{};
  GetClientRect(control, &client);
  const LONG alignment = GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK;
  return alignment == SS_RIGHT ? client.right - advance : alignment == SS_CENTER ? (client.right - advance) / 2 : 0;
}

// What a text needs of its control, by how the system draws it: a static
// control draws from its pen (StaticPen) and cuts off any ink outside it; a push button centres its
// text between its edges, which must keep an average character clear on
// either side; a check box draws its box and then its text; a group box its
// caption an average character in from its corners.
std::vector<std::string> TextsWithoutRoom(HWND dialog) {
  std::vector<std::string> faults;
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
    const std::wstring text = WindowText(control);
    const std::wstring kind = ClassName(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (text.empty() || !IsWindowVisible(control) || (kind != L"Static" && kind != L"Button")) continue;
    RECT client{};
    GetClientRect(control, &client);
    const int width = client.right;
    const MeasuredText measured = Measure(control, text);
    if (kind == L"Static") {
      if ((style & SS_TYPEMASK) == SS_ICON) continue;
      const int pen = StaticPen(control, measured.advance);
      if (pen - measured.leadingInk < 0 || pen + measured.advance + measured.trailingInk > width) {
        faults.push_back(Described(control, text, measured.Ink(), width) + " where its alignment puts it");
      }
      continue;
    }
    int needed = measured.Ink();
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: needed += 2 * measured.averageCharWidth; break;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: needed += GetSystemMetrics(SM_CXMENUCHECK) + measured.averageCharWidth; break;
      case BS_GROUPBOX: needed += 2 * measured.averageCharWidth; break;
      default: break;
    }
    if (needed > width) faults.push_back(Described(control, text, needed, width));
  }
  return faults;
}

// Controls are side by side, never over each other (a group box holds the
// controls in it), and inside the dialog.
std::vector<std::string> OverlappingControls(HWND dialog) {
  std::vector<std::string> faults;
  RECT inside{};
  GetClientRect(dialog, &inside);
  std::vector<HWND> controls;
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
    if (IsWindowVisible(control)) controls.push_back(control);
  }
  const auto name = [](HWND control) {
    return std::to_string(GetDlgCtrlID(control)) + " \"" + Utf8FromSystemText(WindowText(control)) + "\"";
  };
  const auto isGroupBox = [](HWND control) {
    return ClassName(control) == L"Button" && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  };
  for (size_t i = 0; i < controls.size(); ++i) {
    const RECT a = RectInDialog(dialog, controls[i]);
    RECT within{};
    if (!IntersectRect(&within, &a, &inside) || !EqualRect(&within, &a)) {
      faults.push_back(name(controls[i]) + " reaches out of the dialog");
    }
    for (size_t j = i + 1; j < controls.size(); ++j) {
      if (isGroupBox(controls[i]) || isGroupBox(controls[j])) continue;
      const RECT b = RectInDialog(dialog, controls[j]);
      RECT common{};
      if (IntersectRect(&common, &a, &b)) faults.push_back(name(controls[i]) + " overlaps " + name(controls[j]));
    }
  }
  return faults;
}

// The configuration dialog's heading over the angle fields names the
// column of each in one line ("degrees   minutes   seconds"): each word
// starts over its own field (an average character before it at most), at
// least two spaces after the word before it.
void ExpectHeadingOverTheFields(HWND dialog) {
  const HWND heading = GetDlgItem(dialog, 1015);
  const std::wstring text = WindowText(heading);
  RECT origin{};
  GetWindowRect(heading, &origin);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&origin), 1);
  const MeasuredText space = Measure(heading, L" ");
  const int pen = origin.left + StaticPen(heading, Measure(heading, text).advance);
  int previousEnd = -1;
  size_t start = 0;
  for (const int field : {1003, 1004, 1005}) {
    start = text.find_first_not_of(L' ', start);
    ASSERT_NE(start, std::wstring::npos) << "a word for field " << field;
    const size_t end = std::min(text.find(L' ', start), text.size());
    const std::wstring word = text.substr(start, end - start);
    const int left = pen + Measure(heading, text.substr(0, start)).advance;
    const RECT column = RectInDialog(dialog, GetDlgItem(dialog, field));
    EXPECT_GE(left, column.left - space.averageCharWidth) << Utf8FromSystemText(word);
    EXPECT_LT(left, column.right) << Utf8FromSystemText(word);
    if (previousEnd >= 0) {
      EXPECT_GE(left - previousEnd, 2 * space.advance) << Utf8FromSystemText(word);
    }
    previousEnd = pen + Measure(heading, text.substr(0, end)).advance;
    start = end;
  }
}

void ExpectTextsFit(HWND dialog, const std::string& picture) {
  SCOPED_TRACE(picture);
  for (const std::string& fault : TextsWithoutRoom(dialog)) ADD_FAILURE() << fault;
  for (const std::string& fault : OverlappingControls(dialog)) ADD_FAILURE() << fault;
  const std::filesystem::path folder = VELMORA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(WriteWindowPicture(dialog, folder / ("win32_texts_" + picture + ".bmp"))) << picture;
}

// Runs the dialog on this thread and plays its user on another.
int RunDriven(const DialogTemplate& dialogTemplate, const DialogHandler& handler,
              const std::function<void(HWND dialog, DWORD dialogThread)>& user) {
  const DWORD thread = GetCurrentThreadId();
  std::thread driver([&] {
    const HWND dialog = WaitForDialogOfThread(thread, nullptr);
    if (dialog == nullptr) {
      ADD_FAILURE() << "the dialog never showed";
      PostThreadMessageW(thread, WM_QUIT, 0, 0);
      return;
    }
    user(dialog, thread);
  });
  const int result = RunWin32Dialog(dialogTemplate, handler);
  driver.join();
  return result;
}

// Sends the command a click on the button sends (Esc's for IDCANCEL) and
// waits until the window is gone; one that stays has its thread's dialog
// loops ended, so that the test goes on.
void CloseWith(HWND window, DWORD dialogThread, int button) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  if (WaitUntil([&] { return !IsWindow(window); })) return;
  ADD_FAILURE() << "the window stays after command " << button;
  PostThreadMessageW(dialogThread, WM_QUIT, 0, 0);
}

struct Language {
  const char* name;
  int32_t storedLanguage;
  int installerRow;
  InstallerLanguage installerLanguage;
};

const Language kLanguages[] = {
    {"english", STORED_LANGUAGE_ENGLISH, 0, INSTALLER_ENGLISH},
    {"russian", STORED_LANGUAGE_RUSSIAN, 1, INSTALLER_RUSSIAN},
};

// The progress dialog as its handler fills it: the caption, the Cancel
// button and one of the texts it shows while it works.
struct ProgressTexts {
  InstallerLanguage language;
  int textKey;
};

void ShowProgressTexts(Dialog* dialog, void* context) {
  const ProgressTexts* texts = static_cast<const ProgressTexts*>(context);
  SelectInstallerTextLanguage(texts->language);
  SetDialogTitle(dialog, GetInstallerText(INSTALLER_TEXT_CAPTION));
  SetItemText(dialog, PROGRESS_CANCEL_BUTTON, GetInstallerText(INSTALLER_TEXT_CANCEL));
  SetItemText(dialog, PROGRESS_TEXT, GetInstallerText(texts->textKey));
}

class Win32DialogTexts : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitWin32Dialogs()); }

  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
    ASSERT_TRUE(EnsureSettingsKey());
  }

  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane"); }
};

TEST_F(Win32DialogTexts, EveryTextHasRoomInItsControlInEnglishAndRussian) {
  BuildInstallerTextTable();
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    const std::string suffix = std::string("_") + language.name;

    SetDialogPictures(FindScreenSaverPicture);
    ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, language.storedLanguage));
    RunDriven(ConfigDialogTemplate(), ConfigDialogHandler(), [&](HWND dialog, DWORD dialogThread) {
      ExpectTextsFit(dialog, "config" + suffix);
      ExpectHeadingOverTheFields(dialog);
      PostMessageW(GetDlgItem(dialog, ABOUT_BUTTON), BM_CLICK, 0, 0);
      const HWND about = WaitForDialogOfThread(dialogThread, dialog);
      if (about != nullptr) {
        ExpectTextsFit(about, "about" + suffix);
        CloseWith(about, dialogThread, IDOK);
      }
      CloseWith(dialog, dialogThread, IDCANCEL);
    });

    SetDialogPictures(FindInstallerPicture);
    InstallerRun run;
    RunDriven(MainDialogTemplate(), MainDialogHandler(&run), [&](HWND dialog, DWORD dialogThread) {
      PickRow(dialog, MAIN_LANGUAGE_LIST, language.installerRow);
      ExpectTextsFit(dialog, "installer_main" + suffix);
      // Cancel asks first.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(MAIN_CANCEL_BUTTON, BN_CLICKED), 0);
      const HWND question = WaitForDialogOfThread(dialogThread, dialog);
      if (question != nullptr) CloseWith(question, dialogThread, IDOK);
      if (!WaitUntil([&] { return !IsWindow(dialog); })) CloseWith(dialog, dialogThread, IDCANCEL);
    });

    for (const int textKey : {INSTALLER_TEXT_COPYING, INSTALLER_TEXT_UNPACKING}) {
      ProgressTexts texts{language.installerLanguage, textKey};
      DialogHandler handler;
      handler.context = &texts;
      handler.init = ShowProgressTexts;
      handler.command = [](Dialog* dialog, void*, int controlId, DialogNotification) {
        if (controlId == PROGRESS_CANCEL_BUTTON) EndDialog(dialog, kCommandCancel);
      };
      RunDriven(ProgressDialogTemplate(), handler, [&](HWND dialog, DWORD dialogThread) {
        ExpectTextsFit(dialog, "installer_progress_" + std::to_string(textKey) + suffix);
        CloseWith(dialog, dialogThread, PROGRESS_CANCEL_BUTTON);
      });
    }
  }
}

}  // namespace
