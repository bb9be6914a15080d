// Tests of anything that keeps settings run against settings of their own, so
// that they never see the user's settings or one another's. On Linux
// XDG_CONFIG_HOME names a fresh temporary folder for the length of each test,
// and XDG_DATA_HOME and XDG_DATA_DIRS (where installed files are looked for)
// folders in it, so that nothing installed on the machine is found. Windows
// keeps the settings in the current user's registry, where no variable can
// move them: our vendor's key is removed before and after each test instead
// (the tests run in a Wine prefix of their own), and the temporary folder
// only holds the test's files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "temporary_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#endif

class ConfigHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTemporaryFolder("velmora-config", &configHome_));
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
#else
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    setenv("XDG_DATA_HOME", (configHome_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (configHome_ + "/system").c_str(), 1);
#endif
  }

  void TearDown() override {
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
#else
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
#endif
    RemoveTemporaryFolder(configHome_);
  }

#ifndef _WIN32
  std::string SettingsFolder() const { return configHome_ + "/velmora"; }
  std::string SettingsFilePath() const { return SettingsFolder() + "/registry.reg"; }
#endif

  // Everything stored, to tell whether a call changed anything: the settings
  // file's text, or on Windows each key below the vendor's with its values.
  std::string SettingsSnapshot() const;

  std::string configHome_;
};

// The settings file as the key chain and its subkey "Setting" leave it, before
// any value is written.
inline constexpr char SETTINGS_FILE_WITH_KEYS_ONLY[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora]\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]\n";

// The whole content of a file; nothing when it cannot be read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef _WIN32
namespace config_home_fixture {

// The key's path and its values (name, type, bytes), then its subkeys' in the
// order the registry lists them.
inline void AppendKey(HKEY parent, const std::wstring& path, std::string* snapshot) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  *snapshot += "[" + Utf8FromSystemText(path) + "]\n";
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384, type = 0, size = 0;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    nameLength = 16384;
    RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    *snapshot += Utf8FromSystemText(std::wstring_view(name, nameLength)) + " " + std::to_string(type) + " " +
                 data.substr(0, size) + "\n";
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    AppendKey(parent, path + L"\\" + std::wstring(name, nameLength), snapshot);
  }
  RegCloseKey(key);
}

}  // namespace config_home_fixture

inline std::string ConfigHomeTest::SettingsSnapshot() const {
  std::string snapshot;
  config_home_fixture::AppendKey(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane", &snapshot);
  return snapshot;
}
#else
inline std::string ConfigHomeTest::SettingsSnapshot() const { return ReadWholeFile(SettingsFilePath()).value_or(""); }
#endif
