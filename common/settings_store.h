// The settings both programs share: named values under the current user's key
// SOFTWARE\Quorvane\Velmora, all of them in its subkey "Setting".
//
// Every operation opens what it needs, does its work and closes it again; none
// keeps a handle between calls. Each returns true on success and false
// otherwise, and none reports anything to the user.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char SETTINGS_SUBKEY[] = "Setting";

// Creates (or opens) SOFTWARE\Quorvane and SOFTWARE\Quorvane\Velmora, then the
// subkey "Setting" through CreateSettingsSubkey. Stops at the first failing step.
bool EnsureSettingsKey();

// Creates the named subkey below SOFTWARE\Quorvane\Velmora, which must exist.
bool CreateSettingsSubkey(const char* subkey);

// Stores the bytes as a binary value of exactly `size` bytes. Never creates the
// key: when it does not exist nothing is written and the result is false.
bool WriteSettingBytes(const char* subkey, const char* valueName, const void* bytes, size_t size);

// Reads a value of any type. Succeeds only when the value exists and its size is
// at most `capacity`; the buffer is untouched on failure, and beyond the value's
// size on success.
bool ReadSettingBytes(const char* subkey, const char* valueName, void* buffer, size_t capacity);

// A 32-bit number as a 4-byte binary value, little-endian whatever the
// processor, as the registry format stores numbers. Reading accepts a value of
// at most 4 bytes, the missing high bytes being zero.
bool WriteSettingInt32(const char* subkey, const char* valueName, int32_t value);
bool ReadSettingInt32(const char* subkey, const char* valueName, int32_t* value);

// As ReadSettingBytes, but succeeds only for a string value (REG_SZ).
bool ReadSettingString(const char* subkey, const char* valueName, char* buffer, size_t capacity);

// Stores `length` bytes of text and a terminator as a string value (REG_SZ)
// under the existing key, never creating it.
bool WriteSettingString(const char* subkey, const char* valueName, const char* text, size_t length);
