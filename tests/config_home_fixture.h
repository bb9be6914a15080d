// Tests of anything that keeps settings run against a configuration folder of
// their own, so that they never see the user's settings or one another's:
// XDG_CONFIG_HOME names a fresh temporary folder for the length of each test,
// and XDG_DATA_HOME and XDG_DATA_DIRS (where installed files are looked for)
// folders in it, so that nothing installed on the machine is found.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class ConfigHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    configHome_ = pattern;
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    setenv("XDG_DATA_HOME", (configHome_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (configHome_ + "/system").c_str(), 1);
  }

  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    std::filesystem::remove_all(configHome_);
  }

  std::string SettingsFolder() const { return configHome_ + "/velmora"; }
  std::string SettingsFilePath() const { return SettingsFolder() + "/registry.reg"; }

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
