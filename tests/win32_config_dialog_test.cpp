// The configuration dialog as a Windows user meets it (under Wine): the real
// template, handlers and registry, driven from a thread of the test by the
// messages a user's clicks, picks and keys make, in English and in Russian.
// What the dialog stored is read back through the settings store afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_store.h"
#include "platform/system/system.h"
#include "platform/win32/dialog_win32.h"
#include "screensaver/app/startup_location.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/config/city_file.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/config/location.h"
#include "screensaver/resources/dialog_templates.h"
#include "tests/city_file_bytes.h"
#include "tests/win32_dialog_driver.h"
#include "tests/win32_window_picture.h"

namespace {

constexpr int kCityList = 1002;
constexpr int kLatitudeDegrees = 1003;
constexpr int kLatitudeMinutes = 1004;
constexpr int kLatitudeSeconds = 1005;

int32_t StoredInt32(const char* setting) {
  int32_t value = -99;
  EXPECT_TRUE(ReadSettingInt32(SETTINGS_SUBKEY, setting, &value)) << setting;
  return value;
}

int StoredByte(const char* setting) {
  unsigned char value = 0;
  return ReadSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value) ? value : -1;
}

double StoredDouble(const char* setting) {
  double value = NAN;
  EXPECT_TRUE(ReadSettingBytes(SETTINGS_SUBKEY, setting, &value, sizeof value)) << setting;
  return value;
}

// The settings in the current user's registry and both city files in a
// folder of the test's own; the location starts in Moscow, stored.
class Win32ConfigDialog : public testing::Test {
 protected:
  // As the screen saver's configuration mode sets up its dialogs.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitWin32Dialogs());
    SetDialogPictures(FindScreenSaverPicture);
  }

  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
    RemoveUsersCopies();
    ASSERT_TRUE(EnsureSettingsKey());
    folder_ = std::filesystem::temp_directory_path() /
              ("velmora-config-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
    ASSERT_TRUE(std::filesystem::create_directories(folder_));
    englishPath_ = (folder_ / "town_en").string();
    russianPath_ = (folder_ / "town_ru").string();
    WriteFile(englishPath_, FileBytes(3, {{"Moscow", 55.75f, 37.62f, 3, 0.0f},
                                          {"Athens", 37.98f, 23.73f, 2, 0.0f},
                                          {"Auckland", -36.85f, 174.76f, 12, 0.0f}}));
    WriteFile(russianPath_, FileBytes(3, {{"Москва"_cp1251, 55.75f, 37.62f, 3, 0.0f},
                                          {"Лондон"_cp1251, 51.5f, -0.12f, 0, 0.0f},
                                          {"Киев"_cp1251, 50.45f, 30.52f, 2, 0.0f}}));
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, CITY_FILE_ENGLISH_SETTING, englishPath_.c_str(),
                                   englishPath_.size()));
    ASSERT_TRUE(WriteSettingString(SETTINGS_SUBKEY, CITY_FILE_RUSSIAN_SETTING, russianPath_.c_str(),
                                   russianPath_.size()));
    const double latitude = 55.75;
    const double longitude = 37.62;
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, LATITUDE_SETTING, &latitude, sizeof latitude));
    ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, LONGITUDE_SETTING, &longitude, sizeof longitude));
  }

  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quorvane");
    RemoveUsersCopies();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Opens the configuration dialog on this thread and plays the user on
  // another; returns the dialog's result. A user who gives up (false)
  // cancels the dialog; one who never finds it quits its loop.
  int RunDriven(const std::function<bool(HWND dialog, DWORD dialogThread)>& user) {
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
      const HWND dialog = WaitForDialogOfThread(thread, nullptr);
      if (dialog == nullptr) {
        ADD_FAILURE() << "the configuration dialog never showed";
        PostThreadMessageW(thread, WM_QUIT, 0, 0);
        return;
      }
      if (!user(dialog, thread)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    const int result = RunWin32Dialog(ConfigDialogTemplate(), ConfigDialogHandler());
    driver.join();
    return result;
  }

  static void RemoveUsersCopies() {
    std::error_code ignored;
    for (const char* name : {"town_en", "town_ru"}) std::filesystem::remove(UserCityFilePath(name), ignored);
  }

  std::filesystem::path folder_;
  std::string englishPath_;
  std::string russianPath_;
};

// The texts that tell the two languages apart, as the user reads them.
struct LanguageView {
  const wchar_t* title;
  const wchar_t* starsBox;
  std::vector<std::wstring> cities;
};

const LanguageView kEnglish = {L" Velmora", L"Show stars", {L"Athens", L"Auckland", L"Moscow"}};
const LanguageView kRussian = {L" Параметры заставки \"Velmora\"", L"Показывать звезды", {L"Киев", L"Лондон", L"Москва"}};

// Keeps the dialog as the user sees it now as
// build/test-artifacts/win32_<name>.bmp, to be looked at.
void KeepDialogPicture(HWND dialog, const std::string& name) {
  const std::filesystem::path folder = VELMORA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / ("win32_" + name + ".bmp");
  EXPECT_TRUE(WriteWindowPicture(dialog, path)) << path.string();
}

void ExpectLanguage(HWND dialog, const LanguageView& view) {
  EXPECT_EQ(WindowText(dialog), view.title);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, SHOW_STARS_BOX)), view.starsBox);
  EXPECT_EQ(ListRows(GetDlgItem(dialog, kCityList)), view.cities);
}

TEST_F(Win32ConfigDialog, EnglishPickedCitySwitchAndTheChangeOfLanguageAreStoredAboutOpensOverIt) {
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, 0));
  // The Russian list's own current city, where the change of language takes
  // the location while the place comes from the list.
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, CURRENT_CITY_RUSSIAN_SETTING, 1));
  const int result = RunDriven([](HWND dialog, DWORD dialogThread) {
    ExpectLanguage(dialog, kEnglish);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, LANGUAGE_LIST)), L"English");
    PickRow(dialog, kCityList, 2);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kCityList)), L"Moscow");
    EXPECT_EQ(SendDlgItemMessageW(dialog, SHOW_STARS_BOX, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendDlgItemMessageW(dialog, SHOW_STARS_BOX, BM_CLICK, 0, 0);
    KeepDialogPicture(dialog, "config_dialog_english");
    // The About dialog, owned by this one, with the program's icon.
    // The dialog in the middle of the screen, About in the middle of it even
    // where the dialog was moved.
    const auto centre = [](HWND window) {
      RECT box{};
      GetWindowRect(window, &box);
      return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    };
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(centre(dialog).x, (work.left + work.right) / 2, 2);
    EXPECT_NEAR(centre(dialog).y, (work.top + work.bottom) / 2, 2);
    SetWindowPos(dialog, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageW(GetDlgItem(dialog, ABOUT_BUTTON), BM_CLICK, 0, 0);
    const HWND about = WaitForDialogOfThread(dialogThread, dialog);
    if (about == nullptr) return false;
    EXPECT_EQ(WindowText(about), L"About \"Velmora\"");
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    EXPECT_NEAR(centre(about).x, centre(dialog).x, 2);
    EXPECT_NEAR(centre(about).y, centre(dialog).y, 2);
    const HWND icon = FindWindowExW(about, nullptr, L"Static", nullptr);  // the first in template order
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    KeepDialogPicture(about, "about_dialog");
    PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    if (!WaitUntil([&] { return !IsWindow(about); })) return false;
    PickRow(dialog, LANGUAGE_LIST, 1);
    ExpectLanguage(dialog, kRussian);
    EXPECT_EQ(SendDlgItemMessageW(dialog, kCityList, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kCityList)), L"Лондон");
    PostMessageW(GetDlgItem(dialog, kCommandOk), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(result, kCommandOk);
  EXPECT_EQ(StoredInt32(UI_LANGUAGE_SETTING), 1);
  EXPECT_EQ(StoredByte("ShowStar"), 0);
  EXPECT_EQ(StoredByte("ShowText"), -1) << "a box never clicked is not written";
  EXPECT_EQ(StoredInt32(CURRENT_CITY_ENGLISH_SETTING), 2);
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 0);
  EXPECT_NEAR(StoredDouble(LATITUDE_SETTING), 51.5, 1.0 / 3600);
  EXPECT_NEAR(StoredDouble(LONGITUDE_SETTING), -0.12, 1.0 / 3600);
}

TEST_F(Win32ConfigDialog, RussianPlaceTypedInIsAddedAfterTheQuestion) {
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, 1));
  const int result = RunDriven([](HWND dialog, DWORD dialogThread) {
    ExpectLanguage(dialog, kRussian);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, LANGUAGE_LIST)), L"Russian");
    TypeKeys(GetDlgItem(dialog, kLatitudeDegrees), L"56");
    TypeKeys(GetDlgItem(dialog, kLatitudeMinutes), L"51");
    TypeKeys(GetDlgItem(dialog, kLatitudeSeconds), L"0");
    TypeKeys(FindWindowExW(GetDlgItem(dialog, kCityList), nullptr, L"Edit", nullptr), L"Тверь");
    KeepDialogPicture(dialog, "config_dialog_russian");
    PostMessageW(GetDlgItem(dialog, ADD_PLACE_BUTTON), BM_CLICK, 0, 0);
    const HWND question = WaitForDialogOfThread(dialogThread, dialog);
    if (question == nullptr) return false;
    EXPECT_EQ(WindowText(question), L"Добавление в список");
    EXPECT_NE(StaticTexts(question).find(L"Тверь"), std::wstring::npos) << "the question names the new place";
    PostMessageW(GetDlgItem(question, IDYES), BM_CLICK, 0, 0);
    const HWND list = GetDlgItem(dialog, kCityList);
    if (!WaitUntil([&] { return SendMessageW(list, CB_GETCOUNT, 0, 0) == 4; })) return false;
    EXPECT_EQ(ListRows(list), (std::vector<std::wstring>{L"Киев", L"Лондон", L"Москва", L"Тверь"}));
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
    PostMessageW(GetDlgItem(dialog, kCommandOk), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(result, kCommandOk);
  EXPECT_EQ(StoredInt32(CURRENT_CITY_RUSSIAN_SETTING), 3);
  EXPECT_EQ(StoredByte(PLACE_OTHER_SETTING), 1) << "the typed coordinates";
  EXPECT_NEAR(StoredDouble(LATITUDE_SETTING), 56.85, 1.0 / 3600);
  // The list that came with the installation is not written (a standard
  // user could not, under Program Files); the place goes to the user's own
  // copy in the roaming application data, which the settings name.
  const std::string copy = UserCityFilePath("town_ru");
  EXPECT_NE(copy.find("\\AppData\\Roaming\\Velmora 3D\\town_ru"), std::string::npos) << copy;
  std::ifstream file(copy, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(bytes.find(std::string("Тверь"_cp1251) + '\0'), std::string::npos) << "the place is in the user's copy";
  std::ifstream shipped(russianPath_, std::ios::binary);
  const std::string shippedBytes{std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()};
  EXPECT_EQ(shippedBytes.find("Тверь"_cp1251), std::string::npos) << "the installed list is untouched";
  char stored[400] = {};
  ASSERT_TRUE(ReadSettingString(SETTINGS_SUBKEY, CITY_FILE_RUSSIAN_SETTING, stored, sizeof stored));
  EXPECT_EQ(std::string(stored), copy);
}

// Minutes that are no number below 60 are refused on OK: a warning names the
// field, the focus goes there, and nothing is stored; the dialog stays open.
TEST_F(Win32ConfigDialog, MinutesThatAreNoNumberAreRefusedWithTheFocusOnThem) {
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, 0));
  const unsigned char typed = 1;  // Moscow's coordinates typed, which no time zone's city replaces
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, PLACE_OTHER_SETTING, &typed, sizeof typed));
  const int result = RunDriven([](HWND dialog, DWORD dialogThread) {
    const HWND minutes = GetDlgItem(dialog, kLatitudeMinutes);
    TypeKeys(GetDlgItem(dialog, kLatitudeDegrees), L"-12");
    TypeKeys(minutes, L"ab7x");
    TypeKeys(GetDlgItem(dialog, kLatitudeSeconds), L"99.5");
    PostMessageW(GetDlgItem(dialog, kCommandOk), BM_CLICK, 0, 0);
    const HWND warning = WaitForDialogOfThread(dialogThread, dialog);
    if (warning == nullptr) return false;
    EXPECT_EQ(WindowText(warning), L"Velmora");
    EXPECT_NE(StaticTexts(warning).find(L"Latitude, minutes: enter a number of at least 0 and less than 60."),
              std::wstring::npos)
        << "the warning names the field";
    PostMessageW(GetDlgItem(warning, IDOK), BM_CLICK, 0, 0);
    if (!WaitUntil([&] { return !IsWindow(warning); })) return false;
    EXPECT_TRUE(WaitUntil([&] {
      GUITHREADINFO focus = {sizeof focus};
      return GetGUIThreadInfo(dialogThread, &focus) && focus.hwndFocus == minutes;
    })) << "the focus is on the minutes";
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
    return false;
  });
  EXPECT_EQ(result, kCommandCancel);
  EXPECT_EQ(StoredDouble(LATITUDE_SETTING), 55.75);
}

}  // namespace
