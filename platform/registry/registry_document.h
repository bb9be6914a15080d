// The registry file's content in memory and its text form, apart from any file
// handling so that the parser can be driven on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct RegistryValue {
  std::string name;  // as first spelled; "" is the default value
  uint32_t type;
  std::string data;  // the exact bytes, terminators included
};

// Key and value names compare, and so hash, without regard to ASCII case.
struct AsciiCaseInsensitiveHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const;
};

struct AsciiCaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Where each name sits in its list. Looking a name up by walking the list
// made reading a file cost the square of its size.
using RegistryNamePositions =
    std::unordered_map<std::string, size_t, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual>;

// Changed only through AddRegistryKey and SetRegistryValue, which keep the
// positions in step with the lists.
struct RegistryKey {
  std::string path;  // below HKEY_CURRENT_USER, as first spelled
  std::vector<RegistryValue> values;
  RegistryNamePositions valuePositions;
};

// Keys in file order, each after its parent. "SOFTWARE" always exists but has a
// section, and so an entry here, only when the file gives it one.
struct RegistryDocument {
  std::vector<RegistryKey> keys;
  RegistryNamePositions keyPositions;
};

// "SOFTWARE" or a path below it whose names are 1 to REGISTRY_MAX_KEY_NAME_LENGTH
// bytes without NUL, CR or LF.
bool IsValidRegistryKeyPath(std::string_view path);

// At most REGISTRY_MAX_VALUE_NAME_LENGTH bytes without NUL, CR or LF.
bool IsValidRegistryValueName(std::string_view name);

// Null for "SOFTWARE" without a section of its own, as for a missing key.
const RegistryKey* FindRegistryKey(const RegistryDocument& document, std::string_view path);

bool RegistryKeyIsPresent(const RegistryDocument& document, std::string_view path);

// The key of that path, added (after any of its missing ancestors) when the
// document has no entry for it yet. The path must be valid.
RegistryKey& AddRegistryKey(RegistryDocument& document, std::string_view path);

const RegistryValue* FindRegistryValue(const RegistryKey& key, std::string_view name);
void SetRegistryValue(RegistryKey& key, std::string_view name, uint32_t type, std::string_view data);

// Reads a REGEDIT4 text, and fails for anything but the following. Lines end in
// LF or CRLF. The first line is exactly "REGEDIT4" (a zero-length text stands
// for a registry without keys). Blank lines (spaces and tabs allowed) and lines
// starting with ";" are skipped. A section line is "[HKEY_CURRENT_USER\<path>]"
// (root name in any case) with a valid key path; it names an existing key and
// implies its ancestors, as importing it would. Every other line is a value of
// the last section: a quoted name, or "@" for the default value, directly
// followed by "=" and one of
//   "text"        REG_SZ of the text and a terminator; \\ and \" are the only
//                 escapes, and NUL and CR may not appear,
//   dword:XXXXXXXX  REG_DWORD, exactly eight hex digits,
//   hex:LIST      REG_BINARY,
//   hex(N):LIST   type N, one to eight hex digits,
// where LIST is zero or more bytes of two hex digits each, separated by
// commas; a "\" at the end of a line continues the list on the
// next line, whose leading spaces and tabs are skipped. Names and values must
// keep the registry's limits. A repeated section or value merges into the
// first, the last value winning.
bool ParseRegistryText(std::string_view text, RegistryDocument* document);

// The document as ParseRegistryText reads it back, with LF line ends and long
// hex lists wrapped at 80 columns.
std::string FormatRegistryText(const RegistryDocument& document);
