#include "screensaver/config/city_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/files.h"
#include "common/installed_files.h"
#include "common/settings_store.h"
#include "platform/system/system.h"
#include "screensaver/app/ui_text.h"

CityList cityList;
CurrentCityIndexes currentCityIndex = {-1, -1};

namespace {

constexpr size_t PATH_CAPACITY = 300;
constexpr size_t COUNT_BYTES = 2;
constexpr size_t FIXED_FIELD_BYTES = 14;

bool EnglishTexts() { return uiTextTable.languageOffset == UI_TEXT_ENGLISH; }

// The setting that names the current language's city file.
const char* CityFileSetting() { return EnglishTexts() ? CITY_FILE_ENGLISH_SETTING : CITY_FILE_RUSSIAN_SETTING; }

// The user's copy of the list, once there is one, whatever the setting says:
// an older setup may have named the installed list again. Else the setting's
// path; an absent value gives an empty path, unless an install folder holds
// the file (FindInstalledFile). The buffer keeps one byte beyond the value's
// capacity, so a value without a terminator still ends in one.
std::string CityFilePath() {
  const std::string copy = UsersCityListCopy(CityFileSetting());
  if (IsReadableFile(copy)) return copy;
  char path[PATH_CAPACITY + 1] = {};
  ReadSettingBytes(SETTINGS_SUBKEY, CityFileSetting(), path, PATH_CAPACITY);
  std::string usable;
  FindInstalledFile(CityFileSetting(), path, &usable);
  return usable;
}

int32_t ReadCurrentCityIndex(const char* valueName) {
  int32_t index = -1;
  ReadSettingInt32(SETTINGS_SUBKEY, valueName, &index);
  return index;
}

// The file's numbers are little-endian whatever the processor.
int16_t Int16At(std::string_view bytes, size_t offset) {
  const auto low = static_cast<unsigned char>(bytes[offset]);
  const auto high = static_cast<unsigned char>(bytes[offset + 1]);
  return static_cast<int16_t>(low | high << 8);
}

float FloatAt(std::string_view bytes, size_t offset) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[offset + i]);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string Int16Bytes(int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

void AppendFloatBytes(std::string* bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>(bits >> (8 * i) & 0xFF));
}

std::string RecordBytes(const CityRecord& record) {
  std::string bytes = Int16Bytes(record.zoneHours);
  AppendFloatBytes(&bytes, record.latitude);
  AppendFloatBytes(&bytes, record.longitude);
  AppendFloatBytes(&bytes, record.auxValue);
  bytes += record.name;
  bytes.push_back('\0');
  return bytes;
}

// The count at the file's start; 0 when the file is too short to hold one.
int FileCount(std::string_view file) { return file.size() < COUNT_BYTES ? 0 : Int16At(file, 0); }

// Reads the record at *offset and moves past it. The name is consumed up to
// its zero byte whatever its length, so the next record is found, but only
// CITY_NAME_MAX_BYTES of it are kept (*nameCut says so). False, with nothing
// moved, when the file ends inside the record.
bool ParseCityRecord(std::string_view file, size_t* offset, CityRecord* record, bool* nameCut) {
  const size_t nameStart = *offset + FIXED_FIELD_BYTES;
  if (nameStart > file.size()) return false;
  const size_t nameEnd = file.find('\0', nameStart);
  if (nameEnd == std::string_view::npos) return false;
  record->zoneHours = Int16At(file, *offset);
  record->latitude = FloatAt(file, *offset + 2);
  record->longitude = FloatAt(file, *offset + 6);
  record->auxValue = FloatAt(file, *offset + 10);
  const size_t nameLength = nameEnd - nameStart;
  *nameCut = nameLength > CITY_NAME_MAX_BYTES;
  record->name.assign(file.substr(nameStart, std::min(nameLength, CITY_NAME_MAX_BYTES)));
  *offset = nameEnd + 1;
  return true;
}

// The whole file into *file; one too large to be a city file is noted on
// stderr and not read.
FileReadResult ReadCityFile(const std::string& path, std::string* file) {
  const FileReadResult read = ReadFileUpTo(path, CITY_FILE_MAX_BYTES, file);
  if (read == FileReadResult::TooLarge) {
    std::fprintf(stderr, "velmora: city file %s is larger than %zu bytes and is not read\n", path.c_str(),
                 CITY_FILE_MAX_BYTES);
  }
  return read;
}

// Gives the current language's list the bytes. They always go to the user's
// copy, which the setting then names: a list that came with an installation
// is never written, since an update would replace it and a standard user may
// not write where an administrator installed. The copy keeps its mode; a new
// one gets 0644 less the umask.
bool ReplaceCityFile(std::string_view bytes) {
  const std::string copy = UsersCityListCopy(CityFileSetting());
  if (!MakeFolderChain(copy.substr(0, copy.find_last_of("/\\")), 0755)) return false;
  if (ReplaceWholeFile(copy, {bytes}, 0644, ReplacedFileMode::KeepExisting) != FileReplaceResult::Replaced) return false;
  return WriteSettingString(SETTINGS_SUBKEY, CityFileSetting(), copy.c_str(), copy.size());
}

void RemoveListEntry(int position) {
  for (int i = position; i + 1 < cityList.count; ++i) cityList.entries[i] = std::move(cityList.entries[i + 1]);
  cityList.entries[cityList.count - 1] = CityRecord{};
  --cityList.count;
}

void NoteDamagedFile(const std::string& path, size_t fileSize, int fileCount, int recordsRead, bool namesCut) {
  std::string problems;
  if (fileSize < COUNT_BYTES) problems += " it is too short to hold its place count;";
  if (fileCount < 0) problems += " its place count is negative;";
  if (fileCount > CITY_LIST_CAPACITY) problems += " it holds more places than the list's 1350;";
  if (recordsRead < std::min(fileCount, CITY_LIST_CAPACITY)) problems += " it ends before its last place;";
  if (namesCut) problems += " names longer than 200 bytes were cut;";
  std::fprintf(stderr, "velmora: city file %s is damaged:%s %d places were read\n", path.c_str(), problems.c_str(),
               recordsRead);
}

}  // namespace

const CodePage& CityFileCodePage() { return EnglishTexts() ? WINDOWS_1252 : WINDOWS_1251; }

bool LoadCityList() {
  if (!EnsureSettingsKey()) return false;
  const std::string path = CityFilePath();
  for (CityRecord& entry : cityList.entries) entry = CityRecord{};
  cityList.count = 0;
  currentCityIndex.russian = ReadCurrentCityIndex(CURRENT_CITY_RUSSIAN_SETTING);
  currentCityIndex.english = ReadCurrentCityIndex(CURRENT_CITY_ENGLISH_SETTING);
  if (path.empty()) return true;

  std::string file;
  if (ReadCityFile(path, &file) != FileReadResult::Read) return true;

  const int fileCount = FileCount(file);
  size_t offset = COUNT_BYTES;
  bool namesCut = false;
  int recordsRead = 0;
  while (recordsRead < std::min(fileCount, CITY_LIST_CAPACITY)) {
    CityRecord record;
    bool nameCut = false;
    if (!ParseCityRecord(file, &offset, &record, &nameCut)) break;
    namesCut = namesCut || nameCut;
    cityList.entries[recordsRead++] = std::move(record);
  }
  cityList.count = static_cast<int16_t>(recordsRead);
  if (file.size() < COUNT_BYTES || fileCount < 0 || fileCount > recordsRead || namesCut) {
    NoteDamagedFile(path, file.size(), fileCount, recordsRead, namesCut);
  }
  return true;
}

bool AppendCityRecord(const char* name, double latitude, double longitude) {
  const std::string path = CityFilePath();
  // A missing file is made afresh; one that is there but cannot be read is
  // left alone.
  std::string file;
  const FileReadResult read = ReadCityFile(path, &file);
  if (read != FileReadResult::Read && read != FileReadResult::Missing) return false;

  const int fileCount = FileCount(file);
  if (fileCount < 0 || fileCount >= CITY_LIST_CAPACITY || cityList.count >= CITY_LIST_CAPACITY) {
    std::fprintf(stderr, "velmora: city file %s has a place count of %d and takes no more places\n", path.c_str(),
                 fileCount);
    return false;
  }
  const size_t nameLength = strlen(name);
  if (nameLength > CITY_NAME_MAX_BYTES) {
    std::fprintf(stderr, "velmora: the place's name is cut to %zu bytes\n", CITY_NAME_MAX_BYTES);
  }
  CityRecord record = {std::string(name, std::min(nameLength, CITY_NAME_MAX_BYTES)), static_cast<float>(latitude),
                       static_cast<float>(longitude), 0, 0.0f};

  // The new record follows the last whole counted one, where the reader looks
  // for it, and the count becomes the number of places the file then holds.
  // What lies beyond is no place any reader shows: a record left uncounted by
  // a writer that died before its count, or a record cut off by damage, whose
  // bytes would otherwise run into the new record's.
  size_t end = COUNT_BYTES;
  int wholeRecords = 0;
  for (CityRecord counted; wholeRecords < fileCount; ++wholeRecords) {
    bool nameCut = false;
    if (!ParseCityRecord(file, &end, &counted, &nameCut)) break;
  }
  if (wholeRecords < fileCount) {
    std::fprintf(stderr,
                 "velmora: city file %s holds %d whole places of the %d it counts; the new place follows them\n",
                 path.c_str(), wholeRecords, fileCount);
  }
  std::string extended = Int16Bytes(static_cast<int16_t>(wholeRecords + 1));
  if (end > COUNT_BYTES) extended.append(file, COUNT_BYTES, end - COUNT_BYTES);
  extended += RecordBytes(record);
  if (!ReplaceCityFile(extended)) return false;

  // The list holds what was read of the file, so the new place follows it.
  cityList.entries[cityList.count] = std::move(record);
  ++cityList.count;
  return true;
}

bool RemoveCityRecord(const char* name) {
  const std::string path = CityFilePath();
  std::string file;
  if (ReadCityFile(path, &file) != FileReadResult::Read) return false;

  const int fileCount = FileCount(file);
  const CodePage& page = CityFileCodePage();
  size_t offset = COUNT_BYTES;
  bool replaced = true;
  for (int position = 0; position < fileCount; ++position) {
    const size_t start = offset;
    CityRecord record;
    bool nameCut = false;
    if (!ParseCityRecord(file, &offset, &record, &nameCut)) break;
    if (!EqualIgnoringCase(page, record.name, name)) continue;

    std::string shortened = Int16Bytes(static_cast<int16_t>(fileCount - 1));
    shortened.append(file, COUNT_BYTES, start - COUNT_BYTES);
    shortened.append(file, offset);
    replaced = ReplaceCityFile(shortened);
    if (!replaced)
      std::fprintf(stderr, "velmora: city file %s could not be rewritten; it is unchanged\n", path.c_str());
    if (replaced && position < cityList.count) RemoveListEntry(position);
    break;
  }
  return replaced;
}
