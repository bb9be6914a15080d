// Plays the user of setup_velmora.exe's dialogs for windows_installer_check.py:
// picks Russian, types the folder, presses Install, and answers the final
// message box, whose text it prints in UTF-8. On the way it keeps BMP
// pictures in the folder PICTURES: the main dialog in Russian and filled in
// and the progress dialog, for people to look at, and the two pictures the
// dialogs show (the product picture, the progress dialog's icon) as the
// screen has them, which the check compares with their PNG files.
//
//   win32_installer_driver SETUP_EXE FOLDER PICTURES
//
// Exits 0 when setup ended by itself after the box, 1 otherwise, with the
// reason on stderr.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/installer_templates.h"
#include "platform/win32/wide_text.h"
#include "win32_dialog_driver.h"
#include "win32_window_picture.h"

namespace {

int Fail(const char* reason) {
  std::fprintf(stderr, "win32_installer_driver: %s\n", reason);
  return 1;
}

// A message box, unlike the two dialogs, shows its text in a static control
// and has no progress bar or folder field.
bool IsMessageBox(HWND window) {
  return GetDlgItem(window, PROGRESS_BAR) == nullptr && GetDlgItem(window, MAIN_FOLDER_FIELD) == nullptr &&
         !StaticTexts(window).empty();
}

// The dialog's first picture control: a static control that shows an icon.
HWND FirstPicture(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return child;
  }
  return nullptr;
}

// Plays the user of the setup process's thread from the main dialog to the
// final message box; the reason it could not, or null.
const char* PlayTheUser(DWORD thread, const wchar_t* folder, const std::filesystem::path& pictures) {
  const HWND main = WaitForDialogOfThread(thread, nullptr);
  if (main == nullptr) return "no main dialog";
  if (IsWindowVisible(GetDlgItem(main, MAIN_WALLPAPER_CHECK))) return "the desktop background is offered";
  if (IsWindowVisible(GetDlgItem(main, MAIN_IDLE_CHECK))) return "the start when idle is offered";
  PickRow(main, MAIN_LANGUAGE_LIST, 1);
  TypeKeys(GetDlgItem(main, MAIN_FOLDER_FIELD), folder);
  if (!WriteWindowPicture(main, pictures / "installer_main_dialog_russian.bmp") ||
      !WriteWindowPicture(GetDlgItem(main, MAIN_PICTURE), pictures / "installer_product_picture.bmp")) {
    return "the main dialog's pictures are not written";
  }
  // Posted: the dialog's answer comes only when the whole installation ends.
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(MAIN_INSTALL_BUTTON, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(main, MAIN_INSTALL_BUTTON)));

  // The progress dialog, while the files are copied and the textures converted.
  HWND progress = nullptr;
  const bool progressShown = WaitUntil([&] {
    progress = FindDialogOfThread(thread, main);
    return progress != nullptr && GetDlgItem(progress, PROGRESS_BAR) != nullptr;
  });
  if (!progressShown) return "no progress dialog";
  if (WindowText(GetDlgItem(progress, PROGRESS_CANCEL_BUTTON)) != L"Отмена") {
    return "the progress dialog's Cancel button is not in the language picked";
  }
  if (!WriteWindowPicture(progress, pictures / "installer_progress_dialog_russian.bmp") ||
      !WriteWindowPicture(FirstPicture(progress), pictures / "installer_progress_icon.bmp")) {
    return "the progress dialog's pictures are not written";
  }

  HWND box = nullptr;
  const bool boxShown = WaitUntil([&] {
    box = FindDialogOfThread(thread, main);
    return box != nullptr && IsMessageBox(box);
  });
  if (!boxShown) return "no final message box";
  std::printf("%s\n", Utf8FromSystemText(StaticTexts(box)).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return nullptr;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) return Fail("usage: win32_installer_driver SETUP_EXE FOLDER PICTURES");
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return Fail("setup_velmora.exe does not start");
  }
  const char* failure = PlayTheUser(process.dwThreadId, argv[2], std::filesystem::path(argv[3]));
  // A setup left in one of its dialogs would keep the check waiting for its
  // output.
  if (failure == nullptr && WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    failure = "setup did not end after its final message";
  }
  if (failure != nullptr) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return failure == nullptr ? 0 : Fail(failure);
}
