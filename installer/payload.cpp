#include "installer/payload.h"

#include "common/installed_files.h"

// Start and end of each embedded file, placed by the payload's assembler
// source in the order of the table below.
extern "C" {
extern const unsigned char velmora_payload_0_start[], velmora_payload_0_end[];
extern const unsigned char velmora_payload_1_start[], velmora_payload_1_end[];
extern const unsigned char velmora_payload_2_start[], velmora_payload_2_end[];
extern const unsigned char velmora_payload_3_start[], velmora_payload_3_end[];
extern const unsigned char velmora_payload_4_start[], velmora_payload_4_end[];
extern const unsigned char velmora_payload_5_start[], velmora_payload_5_end[];
extern const unsigned char velmora_payload_6_start[], velmora_payload_6_end[];
extern const unsigned char velmora_payload_7_start[], velmora_payload_7_end[];
extern const unsigned char velmora_payload_8_start[], velmora_payload_8_end[];
extern const unsigned char velmora_payload_9_start[], velmora_payload_9_end[];
extern const unsigned char velmora_payload_10_start[], velmora_payload_10_end[];
extern const unsigned char velmora_payload_11_start[], velmora_payload_11_end[];
extern const unsigned char velmora_payload_12_start[], velmora_payload_12_end[];
extern const unsigned char velmora_payload_13_start[], velmora_payload_13_end[];
extern const unsigned char velmora_payload_14_start[], velmora_payload_14_end[];
}

namespace {

struct PayloadFile {
  const char* name;
  const unsigned char* start;
  const unsigned char* end;
  bool program;
  bool besideScreenSaver;
};

const PayloadFile PAYLOAD_FILES[] = {
    {"Velmora.scr", velmora_payload_0_start, velmora_payload_0_end, true, false},
    {"town_en", velmora_payload_1_start, velmora_payload_1_end, false, false},
    {"town_ru", velmora_payload_2_start, velmora_payload_2_end, false, false},
    {"earth.jpg", velmora_payload_3_start, velmora_payload_3_end, false, false},
    {"clouds.jpg", velmora_payload_4_start, velmora_payload_4_end, false, false},
    {"earth_small.jpg", velmora_payload_5_start, velmora_payload_5_end, false, false},
    {"clouds_small.jpg", velmora_payload_6_start, velmora_payload_6_end, false, false},
    {"night.jpg", velmora_payload_7_start, velmora_payload_7_end, false, false},
    {"night_small.jpg", velmora_payload_8_start, velmora_payload_8_end, false, false},
    {"readme.txt", velmora_payload_9_start, velmora_payload_9_end, false, false},
    {"readme_ru.txt", velmora_payload_10_start, velmora_payload_10_end, false, false},
    {"license.txt", velmora_payload_11_start, velmora_payload_11_end, false, false},
    {WALLPAPER_PROGRAM_NAME, velmora_payload_12_start, velmora_payload_12_end, true, false},
    {IDLE_PROGRAM_NAME, velmora_payload_13_start, velmora_payload_13_end, true, true},
    {CONFIGURATION_PROGRAM_NAME, velmora_payload_14_start, velmora_payload_14_end, true, true},
};

constexpr int PAYLOAD_FILE_COUNT = sizeof PAYLOAD_FILES / sizeof PAYLOAD_FILES[0];

}  // namespace

std::span<const unsigned char> FindPayloadResource(int id) {
  const int index = id - PAYLOAD_FIRST_RESOURCE_ID;
  if (index < 0 || index >= PAYLOAD_FILE_COUNT) return {};
  return {PAYLOAD_FILES[index].start, PAYLOAD_FILES[index].end};
}

bool IsPayloadProgram(int index) { return index >= 0 && index < PAYLOAD_FILE_COUNT && PAYLOAD_FILES[index].program; }

bool IsPayloadBesideScreenSaver(int index) {
  return index >= 0 && index < PAYLOAD_FILE_COUNT && PAYLOAD_FILES[index].besideScreenSaver;
}

bool LoadInstallerString(int id, std::string* text) {
  if (id == PAYLOAD_COUNT_STRING_ID) {
    *text = std::to_string(PAYLOAD_FILE_COUNT);
    return true;
  }
  const int index = id - PAYLOAD_FIRST_NAME_STRING_ID;
  if (index < 0 || index >= PAYLOAD_FILE_COUNT) return false;
  *text = PAYLOAD_FILES[index].name;
  return true;
}
