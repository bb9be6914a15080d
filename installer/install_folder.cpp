/*
 * Resolves the folder the user typed against the home folder or the current directory, and builds
 * the screen-saver folder list from the user's own program directory.
 */
#include "installer/install_folder.h"

#include <unistd.h>

#include <climits>

#include "base/files.h"
#include "platform/system/system.h"

bool AbsoluteInstallFolder(const std::string& typed, std::string* folder, FolderNameFault* fault) {
  FolderNameFault unused;
  if (fault == nullptr) fault = &unused;
  *fault = FolderNameFault::Empty;
  if (typed.empty()) return false;
  *fault = FolderNameFault::NoStartingFolder;
  std::string absolute;
  if (typed[0] == '/') {
    absolute = typed;
  } else if (typed == "~" || typed.rfind("~/", 0) == 0) {
    const std::string home = HomeFolder();
    if (home.empty()) return false;
    // Dropping only the tilde keeps the slash: with home /home/u, "~/v" gives /home/u/v.
    absolute = home + typed.substr(1);
  } else {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return false;
    // The path is joined as text, so "../v" typed in /a/b becomes /a/b/../v/.
    absolute = std::string(current) + "/" + typed;
  }
  // back() needs a non-empty string, which each branch above has ensured.
  if (absolute.back() != '/') absolute += '/';
  *folder = absolute;
  return true;
}

std::string SystemProgramDirectory() {
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  const std::string directory = home + "/.local/bin";
  MakeFolderChain(directory + "/", 0777);
  return directory;
}

std::vector<std::string> ScreenSaverFolders(const std::string&) {
  const std::string directory = SystemProgramDirectory();
  if (directory.empty()) return {};
  return {directory + "/"};
}
