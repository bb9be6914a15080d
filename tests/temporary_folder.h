// A fresh folder of a test's own under the system's temporary folder, its name
// starting with `prefix`, its path in UTF-8; removed by the test when done.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

// False when no folder could be made.
inline bool MakeTemporaryFolder(const std::string& prefix, std::string* folder) {
#ifdef _WIN32
  // Windows has no mkdtemp: the process id and a counter make a name no other
  // test has, and creating the folder fails rather than reuse one that exists.
  static unsigned made = 0;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        temporary / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      const std::u8string name = candidate.u8string();
      folder->assign(name.begin(), name.end());
      return true;
    }
  }
  return false;
#else
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  *folder = pattern;
  return true;
#endif
}

inline void RemoveTemporaryFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(std::u8string(folder.begin(), folder.end())), error);
}
