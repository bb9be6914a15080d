#include "installer/uninstall_account.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/codepage.h"
#include "base/files.h"
#include "installer/installer_text.h"

namespace {

void SayNotRemoved(const std::string& what, int error, UninstallAccount* account) {
  SayUninstallStep(INSTALLER_TEXT_CANNOT_REMOVE, what + ": " + std::strerror(error));
  account->allRemoved = false;
}

}  // namespace

void SayUninstallStep(int textKey, const std::string& what) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, GetInstallerText(textKey), &utf8);
  std::printf("%s%s%s\n", utf8.c_str(), what.empty() ? "" : " ", what.c_str());
  std::fflush(stdout);
}

void RemoveFileAndSay(const std::string& path, UninstallAccount* account) {
  if (RemoveFile(path)) {
    SayUninstallStep(INSTALLER_TEXT_REMOVED, path);
  } else if (errno != ENOENT) {
    SayNotRemoved(path, errno, account);
  }
}

void RemoveFolderIfEmpty(const std::string& folder, UninstallAccount* account) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (RemoveEmptyFolder(path)) {
    SayUninstallStep(INSTALLER_TEXT_REMOVED, folder);
  } else if (errno == ENOTEMPTY || errno == EEXIST) {
    SayUninstallStep(INSTALLER_TEXT_KEPT_FOLDER, folder);
  } else if (errno != ENOENT) {
    SayNotRemoved(folder, errno, account);
  }
}
