// platform/registry/registry.h on the real registry of the current user.
//
// Our names and strings are UTF-8, as every path in the program is; they are
// converted to UTF-16 for the wide calls and back, never through the ANSI
// code page, which cannot hold a Cyrillic folder on a Western system and would
// change such a path on its way. So a REG_SZ path is a real Unicode string in
// the registry, as any other program shows it, and the caller reads back
// exactly the bytes it stored: the same size, its terminator included.
// Strings of another kind of 8-bit text, or sizes that are no whole number of
// UTF-8 characters, are refused rather than stored changed. The other types
// are stored byte for byte.
#include "platform/registry/registry.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/wide_text.h"

namespace {

// A handle that is closed when the call ends; no call keeps one.
struct OpenKey {
  HKEY handle = nullptr;
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (handle != nullptr) RegCloseKey(handle);
  }
};

bool IsStringType(uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A name holds no NUL, CR or LF, as the Linux store requires too, so that
// settings move between the two unchanged.
bool WideName(const char* name, size_t maxLength, std::wstring* wide) {
  const size_t length = strlen(name);
  if (length > maxLength || strpbrk(name, "\r\n") != nullptr) return false;
  return WideFromUtf8(std::string_view(name, length), wide);
}

// A key path names a key at every step: no empty name at either end or
// between two separators, which the system would pass over and so open
// another key than the one asked for.
bool WideKeyPath(const char* path, std::wstring* wide) {
  if (path == nullptr || path[0] == '\0' || !WideName(path, SIZE_MAX, wide)) return false;
  return wide->front() != L'\\' && wide->back() != L'\\' && wide->find(L"\\\\") == std::wstring::npos;
}

bool OpenCurrentUserKey(const std::wstring& path, REGSAM access, OpenKey* key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key->handle) == ERROR_SUCCESS;
}

// The value's data as stored and its type. False when there is no such value.
bool QueryStoredValue(HKEY key, const std::wstring& name, DWORD* type, std::vector<BYTE>* data) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  // Another process may make it larger between the two calls.
  for (;;) {
    data->resize(size);
    const LONG status = RegQueryValueExW(key, name.c_str(), nullptr, type, data->data(), &size);
    if (status == ERROR_SUCCESS) {
      data->resize(size);
      return true;
    }
    if (status != ERROR_MORE_DATA) return false;
  }
}

}  // namespace

bool RegistryKeyExists(const char* path) {
  std::wstring widePath;
  OpenKey key;
  return WideKeyPath(path, &widePath) && OpenCurrentUserKey(widePath, KEY_READ, &key);
}

// As in the Linux store, only a key whose parent exists is made; the system
// call alone would make the whole chain.
bool RegistryCreateKey(const char* path) {
  std::wstring widePath;
  if (!WideKeyPath(path, &widePath)) return false;
  const size_t separator = widePath.rfind(L'\\');
  if (separator != std::wstring::npos) {
    OpenKey parent;
    if (!OpenCurrentUserKey(widePath.substr(0, separator), KEY_READ, &parent)) return false;
  }
  OpenKey key;
  return RegCreateKeyExW(HKEY_CURRENT_USER, widePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                         nullptr, &key.handle, nullptr) == ERROR_SUCCESS;
}

bool RegistrySetValue(const char* path, const char* name, uint32_t type, const void* data, size_t size) {
  if (name == nullptr || (data == nullptr && size != 0) || size > REGISTRY_MAX_VALUE_SIZE) return false;
  std::wstring widePath;
  std::wstring wideName;
  if (!WideKeyPath(path, &widePath) || !WideName(name, REGISTRY_MAX_VALUE_NAME_LENGTH, &wideName)) return false;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  std::wstring wideText;
  if (IsStringType(type)) {
    if (!WideFromUtf8(std::string_view(static_cast<const char*>(data), size), &wideText)) return false;
    bytes = reinterpret_cast<const BYTE*>(wideText.data());
    size = wideText.size() * sizeof(wchar_t);
  }
  OpenKey key;
  if (!OpenCurrentUserKey(widePath, KEY_SET_VALUE, &key)) return false;
  return RegSetValueExW(key.handle, wideName.c_str(), 0, type, bytes, static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

RegistryQueryResult RegistryQueryValue(const char* path, const char* name, uint32_t* type, void* buffer,
                                       size_t capacity, size_t* size) {
  std::wstring widePath;
  std::wstring wideName;
  if (name == nullptr || !WideKeyPath(path, &widePath) ||
      !WideName(name, REGISTRY_MAX_VALUE_NAME_LENGTH, &wideName)) {
    return RegistryQueryResult::NotFound;
  }
  OpenKey key;
  DWORD storedType = REG_NONE;
  std::vector<BYTE> stored;
  if (!OpenCurrentUserKey(widePath, KEY_QUERY_VALUE, &key) || !QueryStoredValue(key.handle, wideName, &storedType,
                                                                                  &stored)) {
    return RegistryQueryResult::NotFound;
  }
  std::string text;
  const BYTE* bytes = stored.data();
  size_t byteCount = stored.size();
  if (IsStringType(storedType)) {
    // Another program may have left an odd byte at the end; it is no character.
    const std::wstring_view wide(reinterpret_cast<const wchar_t*>(stored.data()), stored.size() / sizeof(wchar_t));
    text = Utf8FromSystemText(wide);
    bytes = reinterpret_cast<const BYTE*>(text.data());
    byteCount = text.size();
  }
  if (type != nullptr) *type = storedType;
  if (size != nullptr) *size = byteCount;
  if (byteCount == 0) return RegistryQueryResult::Found;
  if (buffer == nullptr || byteCount > capacity) return RegistryQueryResult::TooLarge;
  memcpy(buffer, bytes, byteCount);
  return RegistryQueryResult::Found;
}

std::string RegistryLocationText() { return "the registry of the current user (HKEY_CURRENT_USER)"; }
