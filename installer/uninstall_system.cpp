#include "installer/uninstall_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/files.h"
#include "common/settings_store.h"
#include "common/xscreensaver_file.h"
#include "installer/desktop_entry.h"
#include "installer/installer_text.h"
#include "installer/wallpaper_units.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace {

// The values of ~/.xscreensaver's "mode:" and "selected:" before setup made
// Velmora the one screen saver; an empty one stands for a line that was not
// there.
constexpr char MODE_BEFORE_SETTING[] = "XScreenSaverModeBefore";
constexpr char SELECTED_BEFORE_SETTING[] = "XScreenSaverSelectedBefore";

constexpr size_t SETTING_CAPACITY = 256;

bool ReadRememberedValue(const char* valueName, std::string* value) {
  char buffer[SETTING_CAPACITY] = {};
  if (!ReadSettingString(SETTINGS_SUBKEY, valueName, buffer, sizeof buffer - 1)) return false;
  *value = buffer;
  return true;
}

}  // namespace

void RememberScreenSaverBefore() {
  const std::string userFile = UsersXScreenSaverFile();
  std::string text;
  // A file that cannot be read fails the hand-over itself, which says so.
  if (userFile.empty() || ReadFileUpTo(userFile, XSCREENSAVER_FILE_MAX_SIZE, &text) == FileReadResult::Unreadable ||
      XScreenSaverRunsVelmora(text)) {
    return;
  }
  const XScreenSaverSelection before = ReadXScreenSaverSelection(text);
  WriteSettingString(SETTINGS_SUBKEY, MODE_BEFORE_SETTING, before.mode.c_str(), before.mode.size());
  WriteSettingString(SETTINGS_SUBKEY, SELECTED_BEFORE_SETTING, before.selected.c_str(), before.selected.size());
}

void PutBackScreenSaver(UninstallAccount* account) {
  XScreenSaverSelection before;
  const bool remembered = ReadRememberedValue(MODE_BEFORE_SETTING, &before.mode) &&
                          ReadRememberedValue(SELECTED_BEFORE_SETTING, &before.selected);
  XScreenSaverRemoval removal = XScreenSaverRemoval::NoEntry;
  if (!RemoveVelmoraFromUsersXScreenSaverFile(remembered ? &before : nullptr, &removal)) {
    SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, UsersXScreenSaverFile() + ": " + std::strerror(errno));
    account->allRemoved = false;
    return;
  }
  if (removal == XScreenSaverRemoval::NoEntry) return;
  SayUninstallStep(INSTALLER_TEXT_REMOVED_FROM, UsersXScreenSaverFile());
  SayUninstallStep(removal == XScreenSaverRemoval::SelectionRestored ? INSTALLER_TEXT_SCREEN_SAVER_RESTORED
                                                                    : INSTALLER_TEXT_SCREEN_SAVER_LEFT,
                   UsersXScreenSaverFile());
}

void RemoveSystemEntries(const std::string&, UninstallAccount* account) {
  const std::string units = UserUnitFolder();
  if (!units.empty()) {
    RemoveFileAndSay(units + "/" + WALLPAPER_TIMER_WANTS_FOLDER + "/" + WALLPAPER_TIMER_NAME, account);
    for (const char* name : {WALLPAPER_SERVICE_NAME, WALLPAPER_TIMER_NAME}) {
      const std::string unit = units + "/" + name;
      if (IsMaskedUnit(unit)) {
        SayUninstallStep(INSTALLER_TEXT_KEPT_MASKED_UNIT, unit);
      } else {
        RemoveFileAndSay(unit, account);
      }
    }
  }
  RemoveFileAndSay(UserApplicationsFolder() + "/" + DESKTOP_ENTRY_NAME, account);
  // A copy of the package's entry the user made is the user's to keep.
  const std::string idleStart = UserAutostartFolder() + "/" + IDLE_AUTOSTART_NAME;
  if (IsSetupsDesktopEntry(idleStart)) RemoveFileAndSay(idleStart, account);
  RemoveFileAndSay(UserDataFolder() + "/" + DESKTOP_ICON_PATH, account);
}

void RemoveSettings(UninstallAccount* account) {
  const std::string file = RegistryFilePath();
  if (file.empty()) return;
  RemoveFileAndSay(file, account);
  // The lock that serialises changes of the file is no settings of anybody's.
  RemoveFile(file + ".lock");
  RemoveFolderIfEmpty(file.substr(0, file.rfind('/') + 1), account);
}
