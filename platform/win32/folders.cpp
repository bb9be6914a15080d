// The user's folders and the running program's path on Windows, as UTF-8
// paths with the system's backslashes. Callers append names with '/', which
// every Win32 file call takes as well.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system/system.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr char INSTALL_FOLDER_NAME[] = "Velmora 3D";

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string utf8;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) utf8 = Utf8FromSystemText(path);
  CoTaskMemFree(path);
  return utf8;
}

// Whether this user may make files in the folder: a file that deletes itself
// when closed is made and closed there, so nothing is left either way.
bool FolderTakesNewFiles(const std::string& folder) {
  std::wstring probe;
  if (!WideFromUtf8(folder + "\\.velmora-write-probe-" + std::to_string(GetCurrentProcessId()), &probe)) return false;
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string HomeFolder() { return KnownFolder(FOLDERID_Profile); }

// Local, not roaming: the textures and the cache are large and belong to this
// machine, and the settings live in the registry anyway.
std::string UserDataFolder() { return KnownFolder(FOLDERID_LocalAppData); }

std::string UserConfigFolder() { return KnownFolder(FOLDERID_LocalAppData); }

std::string UserCacheFolder() { return KnownFolder(FOLDERID_LocalAppData); }

std::vector<std::string> SystemDataFolders() { return {}; }

std::string UserCityFilePath(const char* fileName) {
  return KnownFolder(FOLDERID_RoamingAppData) + "\\" + INSTALL_FOLDER_NAME + "\\" + fileName;
}

// The programs folder, as a Windows user expects, when the user may write
// there (an administrator); else the user's own data folder, so that setup
// works without elevation.
std::string DefaultInstallFolder() {
  const std::string programs = KnownFolder(FOLDERID_ProgramFiles);
  if (!programs.empty()) {
    const std::string folder = programs + "\\" + INSTALL_FOLDER_NAME;
    if (FolderTakesNewFiles(folder) || FolderTakesNewFiles(programs)) return folder;
  }
  return UserDataFolder() + "\\" + INSTALL_FOLDER_NAME;
}

std::string RunningProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) return Utf8FromSystemText(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}
