#include "installer/desktop_entry.h"

// Windows opens the configuration from the display settings' Settings
// button, which the hand-over leaves on Velmora: there is no menu entry to
// write.
bool WriteDesktopEntry(const std::string&, std::span<const unsigned char>, std::string*) { return true; }

// Windows starts the screen saver itself: no program waits for idleness.
bool WriteIdleAutostart(const std::string&, int, std::string*) { return true; }
int WrittenIdleAutostartMinutes() { return 0; }
