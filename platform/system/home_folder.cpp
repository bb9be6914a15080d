#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/system.h"

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string DefaultInstallFolder() {
  const char* dataHome = getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/Velmora 3D";
  return HomeFolder() + "/.local/share/Velmora 3D";
}
