// What an uninstallation does, said line by line on stdout as it goes, in the
// installer's language, each line a text of the installer's table and the
// thing it names.
#pragma once

#include <string>

struct UninstallAccount {
  // False once something that was to go could not be removed.
  bool allRemoved = true;
};

// Prints the text of `textKey` and, after a space, `what` (UTF-8), if any.
void SayUninstallStep(int textKey, const std::string& what);

// Removes the file at `path`. Nothing is said when there is none; otherwise
// "Removed PATH", or "Can't remove PATH: REASON" and the account notes it.
void RemoveFileAndSay(const std::string& path, UninstallAccount* account);

// Removes the folder (its path may end in the separator) when it is empty;
// one that holds other files is kept and named, which is no failure. Nothing
// is said when there is none.
void RemoveFolderIfEmpty(const std::string& folder, UninstallAccount* account);
