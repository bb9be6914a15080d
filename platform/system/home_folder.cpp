#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/system/system.h"

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string UserDataFolder() {
  const char* dataHome = getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
  return HomeFolder() + "/.local/share";
}

std::string UserConfigFolder() {
  const char* configHome = getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config";
}

std::string UserCacheFolder() {
  const char* cacheHome = getenv("XDG_CACHE_HOME");
  if (cacheHome != nullptr && cacheHome[0] == '/') return cacheHome;
  return HomeFolder() + "/.cache";
}

std::string DefaultInstallFolder() { return UserDataFolder() + "/Velmora 3D"; }

std::string UserCityFilePath(const char* fileName) { return UserDataFolder() + "/velmora/" + fileName; }

std::vector<std::string> SystemDataFolders() {
  const char* listed = std::getenv("XDG_DATA_DIRS");
  const std::string folders = listed != nullptr && listed[0] != '\0' ? listed : "/usr/local/share/:/usr/share/";
  std::vector<std::string> found;
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // A relative entry would depend on where the program was started.
    if (!folder.empty() && folder[0] == '/') {
      while (!folder.empty() && folder.back() == '/') folder.pop_back();
      found.push_back(folder + "/velmora");
    }
    start = end + 1;
  }
  return found;
}

std::string RunningProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return std::string(path, static_cast<size_t>(length));
}
