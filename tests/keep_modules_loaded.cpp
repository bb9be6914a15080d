// Linked into every program of the sanitizer build: the tests and the
// programs they start. GL drivers and the libraries they bring with them
// (libsensors, libdrm_*, libpciaccess, ...) are opened with dlopen and closed
// again when the last display or context goes; what they keep in their
// globals to the end is then reachable from nowhere, and the leak check at
// exit reports it against a module it can no longer name, which no
// suppression by library name can match. Here no module is ever unloaded, so
// such memory stays reachable through the globals that hold it, and a real
// leak in a module is reported with the module's name, whatever the installed
// drivers do when they are closed.
//
// The program's own definition comes before every library's in symbol
// lookup, the sanitizer runtime's included, and the linker exports it since
// the C library defines the same name: every dlclose of the process, the
// drivers' included, ends here. Only closing changes; opening stays the C
// library's own, with the search path of the library that asks.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
