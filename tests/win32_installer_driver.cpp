// Plays the user of setup_velmora.exe's dialogs for windows_installer_check.py:
// picks Russian, types the folder, presses Install, and answers the final
// message box, whose text it prints in UTF-8. The main dialog, in Russian
// and filled in, is kept as a BMP picture at PICTURE for people to look at.
//
//   win32_installer_driver SETUP_EXE FOLDER PICTURE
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

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) return Fail("usage: win32_installer_driver SETUP_EXE FOLDER PICTURE");
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return Fail("setup_velmora.exe does not start");
  }
  const DWORD thread = process.dwThreadId;
  const HWND main = WaitForDialogOfThread(thread, nullptr);
  if (main == nullptr) return Fail("no main dialog");
  if (IsWindowVisible(GetDlgItem(main, MAIN_WALLPAPER_CHECK))) return Fail("the desktop background is offered");
  if (IsWindowVisible(GetDlgItem(main, MAIN_IDLE_CHECK))) return Fail("the start when idle is offered");
  PickRow(main, MAIN_LANGUAGE_LIST, 1);
  TypeKeys(GetDlgItem(main, MAIN_FOLDER_FIELD), argv[2]);
  if (!WriteWindowPicture(main, std::filesystem::path(argv[3]))) return Fail("the main dialog's picture is not written");
  // Posted: the dialog's answer comes only when the whole installation ends.
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(MAIN_INSTALL_BUTTON, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(main, MAIN_INSTALL_BUTTON)));

  HWND box = nullptr;
  const bool boxShown = WaitUntil([&] {
    box = FindDialogOfThread(thread, main);
    return box != nullptr && IsMessageBox(box);
  });
  if (!boxShown) return Fail("no final message box");
  std::printf("%s\n", Utf8FromSystemText(StaticTexts(box)).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);

  const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended ? 0 : Fail("setup did not end after its final message");
}
