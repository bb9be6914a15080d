// The city files on arbitrary bytes: read in both languages, then a place
// removed from one copy and a place added to another, so that the writers meet
// damaged files too. Beyond what the sanitizers catch:
// - a read never holds more than CITY_LIST_CAPACITY places, nor more than the
//   file counts, nor a name longer than CITY_NAME_MAX_BYTES or holding a zero
//   byte, and both languages read the same places from the same bytes;
// - a removal succeeds, drops from the list exactly the first place whose name
//   matches (none when none does), and from the file exactly one record and
//   one from the count; a file where nothing matched is left byte for byte;
// - an addition either changes nothing, or leaves a file whose reading is the
//   old list followed by the new place, as the list in memory already says;
//   only a full or negative count may refuse it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "common/settings_store.h"
#include "platform/system/system.h"
#include "screensaver/app/ui_text.h"
#include "screensaver/config/city_file.h"

namespace {

constexpr size_t COUNT_BYTES = 2;
constexpr size_t SMALLEST_RECORD_BYTES = 15;
constexpr char ADDED_NAME[] = "Fuzzed place";

std::string g_folder;
// The user's own copies of both lists, which the writers change in place.
std::string g_englishPath;
std::string g_russianPath;

const std::string& CurrentLanguagePath() {
  return uiTextTable.languageOffset == UI_TEXT_ENGLISH ? g_englishPath : g_russianPath;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// Both languages' lists get the same bytes.
void WriteCityFile(std::string_view bytes) {
  for (const std::string& path : {g_englishPath, g_russianPath}) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) abort();
  }
}

std::string ReadCityFile() {
  std::ifstream in(CurrentLanguagePath(), std::ios::binary);
  if (!in) abort();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The count as the file states it, 0 when it has no room for one.
int FileCount(std::string_view file) {
  if (file.size() < COUNT_BYTES) return 0;
  return static_cast<int16_t>(static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8);
}

std::vector<CityRecord> ListInMemory() { return {cityList.entries, cityList.entries + cityList.count}; }

std::vector<CityRecord> LoadedList(int languageOffset) {
  uiTextTable.languageOffset = languageOffset;
  if (!LoadCityList()) abort();
  return ListInMemory();
}

// Numbers compare as the bits the file holds: a -0 or a NaN must come back
// as it went in.
bool SameRecord(const CityRecord& a, const CityRecord& b) {
  auto sameFloat = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
  return a.name == b.name && a.zoneHours == b.zoneHours && sameFloat(a.latitude, b.latitude) &&
         sameFloat(a.longitude, b.longitude) && sameFloat(a.auxValue, b.auxValue);
}

bool SameList(const std::vector<CityRecord>& a, const std::vector<CityRecord>& b, size_t length) {
  if (a.size() < length || b.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!SameRecord(a[i], b[i])) return false;
  }
  return true;
}

bool SameList(const std::vector<CityRecord>& a, const std::vector<CityRecord>& b) {
  return a.size() == b.size() && SameList(a, b, a.size());
}

void CheckRead(const std::vector<CityRecord>& list, std::string_view file) {
  const int fileCount = FileCount(file);
  if (list.size() > static_cast<size_t>(CITY_LIST_CAPACITY)) abort();
  if (list.size() > static_cast<size_t>(fileCount < 0 ? 0 : fileCount)) abort();
  for (const CityRecord& entry : list) {
    if (entry.name.size() > CITY_NAME_MAX_BYTES || entry.name.find('\0') != std::string::npos) abort();
  }
}

// The name to remove: one of the places when the last byte is even, else the
// input's last bytes, which may name a place or not.
std::string NameToRemove(const uint8_t* data, size_t size, const std::vector<CityRecord>& list) {
  const uint8_t selector = size > 0 ? data[size - 1] : 0;
  if (!list.empty() && selector % 2 == 0) return list[(selector / 2) % list.size()].name;
  std::string name;
  for (size_t i = size > 3 ? size - 3 : 0; i < size; ++i) {
    if (data[i] != 0) name.push_back(static_cast<char>(data[i]));
  }
  return name;
}

// The list in memory as a reading of the file gives it; a reading of the
// same bytes in either language is the same list.
void Restore(std::string_view original, const std::vector<CityRecord>& list, int languageOffset) {
  WriteCityFile(original);
  uiTextTable.languageOffset = languageOffset;
  for (size_t i = 0; i < list.size(); ++i) cityList.entries[i] = list[i];
  cityList.count = static_cast<int16_t>(list.size());
}

void CheckRemoval(std::string_view original, const std::vector<CityRecord>& before, const std::string& name,
                  int languageOffset) {
  Restore(original, before, languageOffset);
  const CodePage& page = CityFileCodePage();
  int match = -1;
  for (size_t i = 0; i < before.size() && match < 0; ++i) {
    if (EqualIgnoringCase(page, before[i].name, name)) match = static_cast<int>(i);
  }
  if (!RemoveCityRecord(name.c_str())) abort();
  const std::vector<CityRecord> after = ListInMemory();
  const std::string file = ReadCityFile();
  const int fileCount = FileCount(original);

  if (match < 0) {
    if (!SameList(after, before)) abort();
    // Places past the list's capacity are still in the file and may match.
    if (fileCount <= CITY_LIST_CAPACITY && file != original) abort();
    return;
  }
  std::vector<CityRecord> expected = before;
  expected.erase(expected.begin() + match);
  if (!SameList(after, expected)) abort();
  if (FileCount(file) != fileCount - 1) abort();
  // The rest of the file is the old rest less one whole record.
  const std::string_view oldRest = original.substr(COUNT_BYTES), newRest = std::string_view(file).substr(COUNT_BYTES);
  if (oldRest.size() < newRest.size() + SMALLEST_RECORD_BYTES) abort();
  size_t head = 0;
  while (head < newRest.size() && oldRest[head] == newRest[head]) ++head;
  if (newRest.substr(head) != oldRest.substr(oldRest.size() - (newRest.size() - head))) abort();

  const std::vector<CityRecord> reread = LoadedList(languageOffset);
  const size_t gained = reread.size() - std::min(reread.size(), after.size());
  if (reread.size() < after.size() || !SameList(reread, after, after.size()) ||
      gained > (fileCount > CITY_LIST_CAPACITY ? 1u : 0u)) {
    abort();
  }
}

void CheckAddition(std::string_view original, const std::vector<CityRecord>& before, double latitude,
                   double longitude, int languageOffset) {
  Restore(original, before, languageOffset);
  const int fileCount = FileCount(original);
  if (!AppendCityRecord(ADDED_NAME, latitude, longitude)) {
    if (fileCount >= 0 && fileCount < CITY_LIST_CAPACITY) abort();
    if (ReadCityFile() != original || !SameList(ListInMemory(), before)) abort();
    return;
  }
  std::vector<CityRecord> expected = before;
  expected.push_back({ADDED_NAME, static_cast<float>(latitude), static_cast<float>(longitude), 0, 0.0f});
  if (!SameList(ListInMemory(), expected)) abort();
  if (!SameList(LoadedList(languageOffset), expected)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The writers flush each file they replace to the disk: in memory that
  // costs nothing, where on a disk it would make the run measure the disk.
  std::error_code noShm;
  const std::filesystem::path base = access("/dev/shm", W_OK) == 0 && std::filesystem::is_directory("/dev/shm", noShm)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "velmora-city-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) abort();
  g_folder = pattern;
  atexit(RemoveFolder);
  setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
  setenv("XDG_DATA_HOME", g_folder.c_str(), 1);
  g_englishPath = UserCityFilePath("town_en");
  g_russianPath = UserCityFilePath("town_ru");
  // Both languages read the same bytes, so that they meet both code pages.
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(g_englishPath).parent_path(), failed);
  if (failed || !EnsureSettingsKey() ||
      !WriteSettingString(SETTINGS_SUBKEY, CITY_FILE_ENGLISH_SETTING, g_englishPath.c_str(), g_englishPath.size()) ||
      !WriteSettingString(SETTINGS_SUBKEY, CITY_FILE_RUSSIAN_SETTING, g_russianPath.c_str(), g_russianPath.size())) {
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view original(reinterpret_cast<const char*>(data), size);
  WriteCityFile(original);
  const std::vector<CityRecord> english = LoadedList(UI_TEXT_ENGLISH);
  CheckRead(english, original);
  const std::vector<CityRecord> russian = LoadedList(UI_TEXT_RUSSIAN);
  if (!SameList(english, russian)) abort();
  if (ReadCityFile() != original) abort();

  // The language of each writer follows the input's size, so both meet both.
  const int removalLanguage = size % 2 ? UI_TEXT_ENGLISH : UI_TEXT_RUSSIAN;
  const int additionLanguage = size % 2 ? UI_TEXT_RUSSIAN : UI_TEXT_ENGLISH;
  CheckRemoval(original, english, NameToRemove(data, size, english), removalLanguage);
  CheckAddition(original, english, static_cast<double>(size % 1801) / 10 - 90,
                static_cast<double>(size % 3601) / 10 - 180, additionLanguage);
  return 0;
}
