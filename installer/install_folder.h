// The install folder as the user typed it, made into the absolute path that
// setup writes into and stores in the settings: the screen saver is started
// by the daemon from another directory, where a relative path finds nothing.
#pragma once

#include <string>

// "~" and "~/..." from the home folder, any other relative path from the
// current directory, an absolute one as it stands; the result ends in '/'.
// False for an empty folder, or when the home folder or the current
// directory that the typed one needs cannot be found.
bool AbsoluteInstallFolder(const std::string& typed, std::string* folder);
