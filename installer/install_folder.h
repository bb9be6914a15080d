// Where setup puts things: the install folder as the user typed it, made
// into the absolute path that setup writes into and stores in the settings
// (the screen saver is started by the system from another directory, where a
// relative path finds nothing), and the folders for the screen-saver program.
#pragma once

#include <string>
#include <vector>

// Why a typed folder names no folder to install into.
enum class FolderNameFault {
  Empty,
  ForbiddenCharacter,  // Windows: a character that no folder name may hold
  NoStartingFolder,    // the home folder or current directory it starts from is unknown
};

// Linux: "~" and "~/..." from the home folder, any other relative path from
// the current directory, an absolute one as it stands; the result ends in '/'.
// Windows: the full path as the system makes it (from the current directory
// or the current drive), ending in a backslash; a path with a character that
// Windows names cannot hold is refused. False, with the reason in *fault when
// one is asked for, for an empty folder, a refused one, or when the home
// folder or the current directory that the typed one needs cannot be found.
bool AbsoluteInstallFolder(const std::string& typed, std::string* folder, FolderNameFault* fault = nullptr);

// The folder where the system looks for programs, without a trailing
// separator: ~/.local/bin (made when missing) on Linux, the system folder on
// Windows. Empty when none is known.
std::string SystemProgramDirectory();

// The folders that the screen-saver program may be written into, each ending
// in the path separator, in the order they are tried: the first that takes
// the file holds the program that is registered. On Linux only
// SystemProgramDirectory(). On Windows the system folder, which takes files
// only from an administrator, and then `installFolder`, from where the
// system runs a screen saver just as well.
std::vector<std::string> ScreenSaverFolders(const std::string& installFolder);
