// What the installer carries inside itself: the files it installs, linked in
// at build time, and the strings that count and name them.
//
// Payload file i has the resource id PAYLOAD_FIRST_RESOURCE_ID + i and its name
// in string PAYLOAD_FIRST_NAME_STRING_ID + i; string PAYLOAD_COUNT_STRING_ID
// holds how many there are, in decimal. File 0 is the screen-saver program.
#pragma once

#include <span>
#include <string>

inline constexpr int PAYLOAD_COUNT_STRING_ID = 104;
inline constexpr int PAYLOAD_FIRST_RESOURCE_ID = 144;
inline constexpr int PAYLOAD_FIRST_NAME_STRING_ID = 200;

// The payload's program that sets the desktop background, in the install
// folder.
inline constexpr char WALLPAPER_PROGRAM_NAME[] = "velmora-wallpaper";

// The payload's program that starts the screen saver once the user is idle,
// beside the screen saver, which it finds there.
inline constexpr char IDLE_PROGRAM_NAME[] = "velmora-idle";

// The bytes of the payload resource with that id; empty when there is none.
std::span<const unsigned char> FindPayloadResource(int id);

// Whether payload file `index` is a program, which must be executable.
bool IsPayloadProgram(int index);

// Whether payload file `index` goes into the folder the screen saver went
// to (file 0, ScreenSaverFolders), rather than into the install folder.
bool IsPayloadBesideScreenSaver(int index);

// Replaces *text with the string of that id. False, with *text untouched, when
// there is none.
bool LoadInstallerString(int id, std::string* text);
