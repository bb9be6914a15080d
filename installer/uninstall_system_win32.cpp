#include <windows.h>

#include <cstdio>
#include <string>

#include "common/maker.h"
#include "common/settings_store.h"
#include "installer/handover.h"
#include "installer/installer_text.h"
#include "installer/uninstall_system.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "platform/win32/wide_text.h"

namespace {

// SCRNSAVE.EXE and ScreenSaveActive before setup made Velmora the screen
// saver; an empty one stands for a value that was not there.
constexpr char SCREEN_SAVER_BEFORE_SETTING[] = "ScreenSaverBefore";
constexpr char SCREEN_SAVE_ACTIVE_BEFORE_SETTING[] = "ScreenSaveActiveBefore";

// Where Apps & features lists what the current user installed.
constexpr wchar_t UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora 3D";
constexpr char UNINSTALL_KEY_PLACE[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora 3D";
constexpr wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Quorvane\\Velmora";
constexpr wchar_t VENDOR_KEY[] = L"SOFTWARE\\Quorvane";
constexpr char SETTINGS_KEY_PLACE[] = "HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora";

constexpr wchar_t SCREEN_SAVER_FILE_NAME[] = L"\\Velmora.scr";
constexpr size_t SETTING_CAPACITY = 1024;

bool ReadDesktopString(const wchar_t* name, std::wstring* text) {
  wchar_t buffer[SETTING_CAPACITY] = {};
  DWORD bytes = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, DESKTOP_KEY, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
    return false;
  }
  *text = buffer;
  return true;
}

// Whether the screen saver named is one of ours, wherever setup put it.
bool IsVelmora(const std::wstring& program) {
  const size_t length = wcslen(SCREEN_SAVER_FILE_NAME);
  return program.size() >= length &&
         CompareStringOrdinal(program.c_str() + program.size() - length, static_cast<int>(length),
                              SCREEN_SAVER_FILE_NAME, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

bool SamePath(const std::string& one, const std::string& other) {
  std::wstring a, b;
  return WideFromUtf8(one, &a) && WideFromUtf8(other, &b) &&
         CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

void RememberDesktopValue(const wchar_t* name, const char* setting) {
  std::wstring wide;
  std::string value;
  if (ReadDesktopString(name, &wide)) Utf8FromWide(wide, &value);
  WriteSettingString(SETTINGS_SUBKEY, setting, value.c_str(), value.size());
}

bool ReadRememberedValue(const char* setting, std::string* value) {
  char buffer[SETTING_CAPACITY] = {};
  if (!ReadSettingString(SETTINGS_SUBKEY, setting, buffer, sizeof buffer - 1)) return false;
  *value = buffer;
  return true;
}

bool SetString(HKEY key, const wchar_t* name, const std::string& utf8) {
  std::wstring text;
  if (!WideFromUtf8(utf8, &text)) return false;
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

// The value as it was, or gone when it was not there.
bool RestoreDesktopValue(HKEY desktop, const wchar_t* name, const std::string& value) {
  if (!value.empty()) return SetString(desktop, name, value);
  const LSTATUS deleted = RegDeleteValueW(desktop, name);
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool SetNumber(HKEY key, const wchar_t* name, DWORD number) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
         ERROR_SUCCESS;
}

void RemoveKeyAndSay(const wchar_t* key, const char* place, UninstallAccount* account) {
  const LSTATUS removed = RegDeleteTreeW(HKEY_CURRENT_USER, key);
  if (removed == ERROR_SUCCESS) {
    SayUninstallStep(INSTALLER_TEXT_REMOVED, place);
  } else if (removed != ERROR_FILE_NOT_FOUND) {
    SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, std::string(place) + ": error " + std::to_string(removed));
    account->allRemoved = false;
  }
}

// A running program's file cannot be deleted, but it can be renamed: the copy
// of setup that Apps & features started leaves the install folder for the
// temporary folder, so that the install folder can go, and is deleted at the
// next restart when the system lets us ask for that.
void MoveRunningCopyAway(const std::string& copy, UninstallAccount* account) {
  std::wstring wideCopy;
  wchar_t temporaryFolder[MAX_PATH + 1];
  wchar_t temporary[MAX_PATH + 1];
  if (!WideFromUtf8(copy, &wideCopy) || GetTempPathW(MAX_PATH + 1, temporaryFolder) == 0 ||
      GetTempFileNameW(temporaryFolder, L"vel", 0, temporary) == 0 ||
      !MoveFileExW(wideCopy.c_str(), temporary, MOVEFILE_REPLACE_EXISTING)) {
    SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, copy + ": it is running; delete it once it ends");
    account->allRemoved = false;
    return;
  }
  const std::string moved = Utf8FromSystemText(temporary);
  if (MoveFileExW(temporary, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    SayUninstallStep(INSTALLER_TEXT_REMOVED_AT_RESTART, copy + " (" + moved + ")");
  } else {
    SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, moved + ": it is running; delete it once it ends");
    account->allRemoved = false;
  }
}

}  // namespace

void RememberScreenSaverBefore() {
  std::wstring current;
  if (ReadDesktopString(SCREEN_SAVER_VALUE, &current) && IsVelmora(current)) return;
  RememberDesktopValue(SCREEN_SAVER_VALUE, SCREEN_SAVER_BEFORE_SETTING);
  RememberDesktopValue(SCREEN_SAVER_ACTIVE_VALUE, SCREEN_SAVE_ACTIVE_BEFORE_SETTING);
}

void PutBackScreenSaver(UninstallAccount* account) {
  std::wstring current;
  if (!ReadDesktopString(SCREEN_SAVER_VALUE, &current) || !IsVelmora(current)) return;
  std::string program, active;
  const bool remembered = ReadRememberedValue(SCREEN_SAVER_BEFORE_SETTING, &program) &&
                          ReadRememberedValue(SCREEN_SAVE_ACTIVE_BEFORE_SETTING, &active);
  HKEY desktop = nullptr;
  bool restored = RegOpenKeyExW(HKEY_CURRENT_USER, DESKTOP_KEY, 0, KEY_SET_VALUE, &desktop) == ERROR_SUCCESS;
  if (restored) {
    // Without a remembered choice, no screen saver is better than one that
    // is gone.
    restored = RestoreDesktopValue(desktop, SCREEN_SAVER_VALUE, remembered ? program : "") &&
               (!remembered || RestoreDesktopValue(desktop, SCREEN_SAVER_ACTIVE_VALUE, active));
    RegCloseKey(desktop);
  }
  if (!restored) {
    SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, std::string(SCREEN_SAVER_SETTING_PLACE) + "\\SCRNSAVE.EXE");
    account->allRemoved = false;
    return;
  }
  SayUninstallStep(INSTALLER_TEXT_REMOVED_FROM, SCREEN_SAVER_SETTING_PLACE);
  if (remembered) SayUninstallStep(INSTALLER_TEXT_SCREEN_SAVER_RESTORED, SCREEN_SAVER_SETTING_PLACE);
}

void RemoveSystemEntries(const std::string& installFolder, UninstallAccount* account) {
  RemoveKeyAndSay(UNINSTALL_KEY, UNINSTALL_KEY_PLACE, account);
  if (installFolder.empty()) return;
  const std::string copy = installFolder + SETUP_COPY_NAME;
  if (SamePath(RunningProgramPath(), copy)) {
    MoveRunningCopyAway(copy, account);
  } else {
    RemoveFileAndSay(copy, account);
  }
}

void RemoveSettings(UninstallAccount* account) {
  RemoveKeyAndSay(SETTINGS_KEY, SETTINGS_KEY_PLACE, account);
  // Only when no other program of ours keeps its settings there.
  RegDeleteKeyW(HKEY_CURRENT_USER, VENDOR_KEY);
}

bool RegisterUninstaller(const InstallerState& state) {
  const std::string copy = state.installFolder + SETUP_COPY_NAME;
  const std::string running = RunningProgramPath();
  std::wstring wideRunning, wideCopy;
  if (!SamePath(running, copy) && (!WideFromUtf8(running, &wideRunning) || !WideFromUtf8(copy, &wideCopy) ||
                                   !CopyFileW(wideRunning.c_str(), wideCopy.c_str(), FALSE))) {
    std::fprintf(stderr, "setup_velmora: cannot keep a copy of setup as %s for uninstalling\n", copy.c_str());
    return false;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, UNINSTALL_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "setup_velmora: cannot write %s\n", UNINSTALL_KEY_PLACE);
    return false;
  }
  const bool written = SetString(key, L"DisplayName", INSTALLER_MESSAGE_CAPTION) &&
                       SetString(key, L"UninstallString", "\"" + copy + "\" --uninstall") &&
                       SetString(key, L"DisplayIcon", state.screenSaverPath) &&
                       SetString(key, L"Publisher", "The Velmora project") &&
                       SetString(key, L"URLInfoAbout", MAKER_WEB_ADDRESS) &&
                       SetString(key, L"InstallLocation", state.installFolder) && SetNumber(key, L"NoModify", 1) &&
                       SetNumber(key, L"NoRepair", 1);
  RegCloseKey(key);
  if (!written) std::fprintf(stderr, "setup_velmora: cannot write %s\n", UNINSTALL_KEY_PLACE);
  return written;
}
