/*
 * Passes the process's arguments to the X11 host and returns its exit status.
 */
#include "platform/x11/host_x11.h"

int main(int argc, char** argv) { return RunX11Host(argc, argv); }
