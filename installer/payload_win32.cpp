#include <windows.h>

#include "installer/payload.h"
#include "platform/win32/wide_text.h"

// The payload is made of the program's own resources (installer/CMakeLists.txt
// writes their script): each file a resource of the type named "RT_RCDATA" --
// a name, not the system's numeric raw-data type -- and the count and the
// names in the string table.
namespace {

constexpr wchar_t PAYLOAD_RESOURCE_TYPE[] = L"RT_RCDATA";

// The strings are the count and file names: none is longer than a file name
// may be.
constexpr int MAX_STRING_LENGTH = MAX_PATH;

}  // namespace

std::span<const unsigned char> FindPayloadResource(int id) {
  if (id < 0 || id > 0xFFFF) return {};
  // Resources of a module stay mapped for as long as it is loaded: the bytes
  // need no copy and no release.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), PAYLOAD_RESOURCE_TYPE);
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr || size == 0) return {};
  const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
  if (bytes == nullptr) return {};
  return {bytes, size};
}

// Only the screen saver: Windows knows programs by their name, not by mode
// bits, and the rest are data.
bool IsPayloadProgram(int index) { return index == 0 && !FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID).empty(); }

// Everything but the screen saver goes into the install folder.
bool IsPayloadBesideScreenSaver(int) { return false; }

// The names are file names, which the rest of the program keeps as UTF-8.
bool LoadInstallerString(int id, std::string* text) {
  if (id < 0 || id > 0xFFFF) return false;
  wchar_t buffer[MAX_STRING_LENGTH + 1];
  const int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id), buffer, MAX_STRING_LENGTH + 1);
  if (length <= 0) return false;
  *text = Utf8FromSystemText({buffer, static_cast<size_t>(length)});
  return true;
}
