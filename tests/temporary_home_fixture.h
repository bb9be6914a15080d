// Tests of what the installer writes into a user's home run in a home of
// their own: HOME names a fresh temporary folder for the length of each test,
// and XDG_CONFIG_HOME and XDG_DATA_HOME are unset so that both follow it;
// XDG_DATA_DIRS names a folder in it, so that nothing installed on the
// machine is found. Windows has no such variables and keeps the settings in
// the current user's registry: there the folder is only the test's own, and
// our vendor's key is removed before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "temporary_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

class TemporaryHomeTest : public ::testing::Test {
 protected:
  static constexpr const char* VARIABLES[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};

  void SetUp() override {
    ASSERT_TRUE(MakeTemporaryFolder("velmora-home", &home_));
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
#else
    for (const char* name : VARIABLES) {
      const char* value = getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_DIRS", (home_ + "/system").c_str(), 1);
#endif
  }

  void TearDown() override {
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
#else
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(VARIABLES[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(VARIABLES[i]);
      }
    }
#endif
    RemoveTemporaryFolder(home_);
  }

  std::string home_;

 private:
  std::vector<std::optional<std::string>> saved_;
};
