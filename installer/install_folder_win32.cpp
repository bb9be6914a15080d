#include <windows.h>

#include "installer/install_folder.h"
#include "platform/win32/wide_text.h"

namespace {

void EndWithBackslash(std::string* folder) {
  if (folder->empty() || (folder->back() != '\\' && folder->back() != '/')) *folder += '\\';
}

// Characters that no Windows file name may hold; the system makes a full path
// of them all the same, and only the folder's creation would fail, after the
// settings had been written. The drive's colon is the one allowed.
bool HoldsForbiddenCharacter(const std::wstring& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const wchar_t c = path[i];
    if (c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*') return true;
    if (c == L':' && i != 1) return true;
  }
  return false;
}

}  // namespace

// "foo" is made absolute from the current directory, "\foo" from the current
// drive, "D:foo" from that drive's current directory, as every Windows
// program reads a typed path.
bool AbsoluteInstallFolder(const std::string& typed, std::string* folder, FolderNameFault* fault) {
  FolderNameFault unused;
  if (fault == nullptr) fault = &unused;
  *fault = FolderNameFault::Empty;
  if (typed.empty()) return false;
  *fault = FolderNameFault::ForbiddenCharacter;
  std::wstring wide;
  if (!WideFromUtf8(typed, &wide) || wide.find(L'\0') != std::wstring::npos) return false;
  *fault = FolderNameFault::NoStartingFolder;
  std::wstring absolute(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()), absolute.data(), nullptr);
    if (length == 0) return false;
    if (length < absolute.size()) {
      absolute.resize(length);
      break;
    }
    absolute.resize(length);
  }
  *fault = FolderNameFault::ForbiddenCharacter;
  std::string result;
  if (HoldsForbiddenCharacter(absolute) || !Utf8FromWide(absolute, &result)) return false;
  EndWithBackslash(&result);
  *folder = result;
  return true;
}

std::string SystemProgramDirectory() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return Utf8FromSystemText({directory, length});
}

// Without administrator rights the system folder refuses new files, which is
// how most users run setup; the install folder then holds the program, and
// the hand-over registers it there.
std::vector<std::string> ScreenSaverFolders(const std::string& installFolder) {
  std::vector<std::string> folders;
  std::string system = SystemProgramDirectory();
  if (!system.empty()) {
    EndWithBackslash(&system);
    folders.push_back(system);
  }
  if (!installFolder.empty()) folders.push_back(installFolder);
  return folders;
}
