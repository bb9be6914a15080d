// The current user's registry: keys below HKEY_CURRENT_USER holding named,
// typed values, kept in one text file (RegistryFilePath) in the registry's own
// export format, REGEDIT4.
//
// Paths are relative to HKEY_CURRENT_USER and separated by backslashes, e.g.
// "SOFTWARE\\Quorvane\\Velmora\\Setting". Only the subtree "SOFTWARE" is
// available, and "SOFTWARE" itself always exists. Key and value names compare
// without regard to ASCII case; the spelling first stored is kept. The value
// name "" is the key's default value.
//
// Every call reads the file afresh and keeps nothing between calls. A change
// takes an exclusive lock, reads, changes and replaces the whole file at once,
// so other processes see the file before or after the change, never during it,
// and concurrent changes are not lost. A symbolic link at the file's path
// stays a link: the file it names is replaced. A new file is its owner's alone
// (mode 0600); one that is there keeps its mode.
//
// The Windows build keeps the values in the real registry of the current user
// instead (platform/win32/registry.cpp), with the same calls, types and sizes;
// there is no file there, and what this says of one is the Linux build's.
//
// A file that cannot be parsed (registry_document.h tells what can) is
// damaged, and so is one larger than REGISTRY_MAX_FILE_SIZE, far more than any
// settings take; one line on stderr says so, once in a process. A damaged file
// is left alone: it reads as if no key existed, and values cannot be set in
// it. The first RegistryCreateKey that creates a key (one directly below
// SOFTWARE, the only parent left) renames it to
// "registry.reg.damaged-YYYYMMDDTHHMMSS" (local time; "-2", "-3"... appended
// when that name is taken) and starts a new file. A file that exists but
// cannot be read is neither used nor replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The registry's own type numbers; <windows.h> has them as macros of the same
// values, and either may come first.
#ifndef REG_SZ
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
#endif

// Limits on what the calls accept and on what a readable file may contain. A
// change that would make the file larger than its limit is refused; a value
// at its own limit, written as hex, takes about 830 KB of it.
inline constexpr size_t REGISTRY_MAX_FILE_SIZE = 1 << 20;
inline constexpr size_t REGISTRY_MAX_VALUE_SIZE = 1 << 18;
inline constexpr size_t REGISTRY_MAX_VALUE_NAME_LENGTH = 16383;
inline constexpr size_t REGISTRY_MAX_KEY_NAME_LENGTH = 255;

#ifndef _WIN32
// "$XDG_CONFIG_HOME/velmora/registry.reg"; an unset, empty or relative
// XDG_CONFIG_HOME means "$HOME/.config". Empty when no home folder is known.
std::string RegistryFilePath();
#endif

// Where the values are kept, for a message to the user: the file's path, or on
// Windows the registry of the current user.
std::string RegistryLocationText();

bool RegistryKeyExists(const char* path);

// Creates the key when its parent exists (the folder of the file too, when
// needed). True when the key exists afterwards, whether or not it did before.
bool RegistryCreateKey(const char* path);

// Stores `size` bytes of `data` as the value `name` of type `type`, replacing a
// value of that name. Never creates the key: false when it does not exist.
// Names may hold any byte except NUL, CR and LF.
bool RegistrySetValue(const char* path, const char* name, uint32_t type, const void* data, size_t size);

enum class RegistryQueryResult {
  Found,     // *type and *size set, the data copied into the buffer
  TooLarge,  // *type and *size set, the buffer untouched
  NotFound,  // no such key or value; nothing set
};

// Reads the value `name` into the buffer of `capacity` bytes. Bytes of the
// buffer beyond the value's size are never written. A null buffer holds nothing,
// so it learns a value's type and size. `type` and `size` may be null when the
// caller has no use for them.
RegistryQueryResult RegistryQueryValue(const char* path, const char* name, uint32_t* type, void* buffer,
                                       size_t capacity, size_t* size);
