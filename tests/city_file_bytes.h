// City database files as bytes, for tests that write their own: a count and
// records laid out as the reader expects them.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct TestRecord {
  std::string name;
  float latitude;
  float longitude;
  int16_t zoneHours;
  float auxValue;
};

// Writes the low `width` bytes of value, lowest first; a negative number must come in already cast
// to its unsigned form, so a zone of -9 arrives as 0xFFF7 and gives F7 FF.
inline void AppendLittleEndian(std::string* bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

inline void AppendFloat(std::string* bytes, float value) {
  uint32_t bits;
  // Copying the bits keeps the float exact: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
  std::memcpy(&bits, &value, sizeof bits);
  AppendLittleEndian(bytes, bits, 4);
}

// Fourteen fixed bytes, zone first, then the name and its NUL: "One" makes 18 bytes.
inline std::string RecordBytes(const TestRecord& record) {
  std::string bytes;
  AppendLittleEndian(&bytes, static_cast<uint16_t>(record.zoneHours), 2);
  AppendFloat(&bytes, record.latitude);
  AppendFloat(&bytes, record.longitude);
  AppendFloat(&bytes, record.auxValue);
  return bytes + record.name + '\0';
}

inline std::string CountBytes(int16_t count) {
  std::string bytes;
  AppendLittleEndian(&bytes, static_cast<uint16_t>(count), 2);
  return bytes;
}

// The count is not checked against the records, so a test can make the two disagree.
inline std::string FileBytes(int16_t count, const std::vector<TestRecord>& records) {
  std::string bytes = CountBytes(count);
  for (const TestRecord& record : records) bytes += RecordBytes(record);
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
