// A stand-in for a GL driver's library in the sanitizer build's test of
// closed modules: memory that its globals hold to the end of the process and
// that it never frees, as libsensors holds its parsed configuration.
#include <cstdlib>

extern "C" {
void* heldMemory = nullptr;

void HoldMemory() { heldMemory = std::realloc(heldMemory, 128); }
}
