#include <windows.h>

#include <cstdio>
#include <string>

#include "installer/handover.h"
#include "installer/uninstall_system.h"
#include "platform/win32/wide_text.h"

namespace {

bool SetDesktopString(HKEY desktop, const wchar_t* name, const std::wstring& text) {
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(desktop, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

// The setting that the display control panel itself writes when the user
// picks a screen saver, so that it runs even when no window is opened (an
// unattended installation) and the page, once open, shows it chosen.
bool MakeCurrentScreenSaver(const std::wstring& program) {
  HKEY desktop = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, DESKTOP_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &desktop, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const bool written = SetDesktopString(desktop, SCREEN_SAVER_VALUE, program) &&
                       SetDesktopString(desktop, SCREEN_SAVER_ACTIVE_VALUE, L"1");
  RegCloseKey(desktop);
  return written;
}

// rundll32 from the system folder, never one found elsewhere on the search
// path; started directly, without the shell, and not waited for. The path is
// passed unquoted: the applet takes the rest of its command line as the
// program's path, spaces included.
bool OpenScreenSaverPage(const std::wstring& program) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring rundll = std::wstring(system, length) + L"\\rundll32.exe";
  std::wstring commandLine = L"\"" + rundll + L"\" desk.cpl,InstallScreenSaver " + program;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(rundll.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

const char SCREEN_SAVER_SETTING_PLACE[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop";

bool HandOverScreenSaver(const InstallerState& state) {
  std::wstring program;
  RememberScreenSaverBefore();
  if (!WideFromUtf8(state.screenSaverPath, &program) || program.empty() || !MakeCurrentScreenSaver(program)) {
    std::fprintf(stderr, "setup_velmora: cannot make %s the current screen saver\n", state.screenSaverPath.c_str());
    return false;
  }
  // Velmora runs without it; only Apps & features would not list it.
  RegisterUninstaller(state);
  if (state.openScreenSaverSettings) OpenScreenSaverPage(program);
  return true;
}
