#include "installer/handover.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "common/xscreensaver_file.h"
#include "installer/uninstall_system.h"

extern char** environ;

const char SCREEN_SAVER_SETTING_PLACE[] = "~/.xscreensaver";

bool StartXScreenSaverSettings() {
  // Without a display it could only fail, as in an unattended installation
  // on a server.
  const char* display = getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  for (const char* program : {"xscreensaver-settings", "xscreensaver-demo"}) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0) {
      // Reaped whenever it ends; should the installer end first, the system
      // adopts it.
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
      return true;
    }
  }
  return false;
}

bool HandOverScreenSaver(const InstallerState& state) {
  RememberScreenSaverBefore();
  if (!AddVelmoraToUsersXScreenSaverFile(state.screenSaverPath, XScreenSaverChoice::SelectVelmora)) return false;
  if (state.openScreenSaverSettings) StartXScreenSaverSettings();
  return true;
}
