/*
 * Reads and writes named values in subkeys of PRODUCT_KEY on top of the registry functions. The
 * typed functions are thin layers: numbers pass through the byte functions, and both kinds of read
 * end in ReadSetting, which checks size and type before it touches the caller's memory.
 * EnsureSettingsKey has to succeed once before writes can, since they never create the key.
 */
#include "common/settings_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace {

constexpr char VENDOR_KEY[] = "SOFTWARE\\Quorvane";
constexpr char PRODUCT_KEY[] = "SOFTWARE\\Quorvane\\Velmora";

std::string SubkeyPath(const char* subkey) {
  return std::string(PRODUCT_KEY) + "\\" + subkey;
}

// The value goes through a buffer of our own first, so that the caller's buffer
// stays untouched when the value turns out to be of the wrong type.
bool ReadSetting(const char* subkey, const char* valueName, void* buffer, size_t capacity, bool stringOnly) {
  if (subkey == nullptr || valueName == nullptr || buffer == nullptr) return false;
  // The capacity is capped at the largest value the registry holds, so a huge caller's buffer does
  // not cause an equally huge allocation.
  std::vector<unsigned char> value(std::min(capacity, REGISTRY_MAX_VALUE_SIZE));
  uint32_t type = 0;
  size_t size = 0;
  if (RegistryQueryValue(SubkeyPath(subkey).c_str(), valueName, &type, value.data(), value.size(), &size) !=
      RegistryQueryResult::Found) {
    return false;
  }
  if (stringOnly && type != REG_SZ) return false;
  // An empty value is a success that copies nothing; the test also avoids handing memcpy the null
  // pointer an empty vector may return.
  if (size != 0) memcpy(buffer, value.data(), size);
  return true;
}

}  // namespace

// SOFTWARE, the first key of the chain, always exists.
bool EnsureSettingsKey() {
  // Parents come before children, as CreateSettingsSubkey refuses to work without PRODUCT_KEY.
  return RegistryCreateKey(VENDOR_KEY) && RegistryCreateKey(PRODUCT_KEY) && CreateSettingsSubkey(SETTINGS_SUBKEY);
}

bool CreateSettingsSubkey(const char* subkey) {
  if (subkey == nullptr || !RegistryKeyExists(PRODUCT_KEY)) return false;
  return RegistryCreateKey(SubkeyPath(subkey).c_str());
}

bool WriteSettingBytes(const char* subkey, const char* valueName, const void* bytes, size_t size) {
  if (subkey == nullptr || valueName == nullptr || bytes == nullptr) return false;
  return RegistrySetValue(SubkeyPath(subkey).c_str(), valueName, REG_BINARY, bytes, size);
}

bool ReadSettingBytes(const char* subkey, const char* valueName, void* buffer, size_t capacity) {
  return ReadSetting(subkey, valueName, buffer, capacity, false);
}

bool WriteSettingInt32(const char* subkey, const char* valueName, int32_t value) {
  // Shifting the unsigned form gives the same bytes for negative numbers everywhere: -2 becomes
  // 0xFFFFFFFE, stored as FE FF FF FF.
  const auto bits = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return WriteSettingBytes(subkey, valueName, bytes, sizeof bytes);
}

bool ReadSettingInt32(const char* subkey, const char* valueName, int32_t* value) {
  // The zeros fill in for bytes a shorter value lacks, without sign extension: a single byte FF
  // reads as 255, not -1.
  unsigned char bytes[4] = {};
  if (!ReadSettingBytes(subkey, valueName, bytes, sizeof bytes)) return false;
  *value = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

// The terminator arrives only as part of the stored value; none is added here.
bool ReadSettingString(const char* subkey, const char* valueName, char* buffer, size_t capacity) {
  return ReadSetting(subkey, valueName, buffer, capacity, true);
}

bool WriteSettingString(const char* subkey, const char* valueName, const char* text, size_t length) {
  // The limit leaves room for the terminator: the longest text accepted is REGISTRY_MAX_VALUE_SIZE
  // - 1 bytes.
  if (subkey == nullptr || valueName == nullptr || text == nullptr || length >= REGISTRY_MAX_VALUE_SIZE) {
    return false;
  }
  // The text is copied by length, so it need not be terminated by the caller.
  std::string data(text, length);
  data.push_back('\0');
  return RegistrySetValue(SubkeyPath(subkey).c_str(), valueName, REG_SZ, data.data(), data.size());
}
