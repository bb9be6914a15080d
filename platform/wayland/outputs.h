// A Wayland compositor's outputs: each one's current mode and scale, kept
// current through its events on a connection that binds it, or read once.
#pragma once

#include <wayland-client.h>

#include <string>
#include <vector>

struct WaylandOutput {
  wl_output* output = nullptr;
  // Its name in the compositor's registry, the same for every client.
  uint32_t registryName = 0;
  // The current mode, in pixels, and how many of them to a logical pixel.
  int width = 0;
  int height = 0;
  int scale = 1;
};

// Whether the registry's global `interface` is an output that tells its
// scale (version 2 or later).
bool IsScaledOutputGlobal(const char* interface, uint32_t version);

// Binds the registry's output global `name` and keeps *output current from
// its events, which come with the next round trip. *output must stay where
// it is while the connection lives.
void BindWaylandOutput(wl_registry* registry, uint32_t name, WaylandOutput* output);

// The outputs of the compositor WAYLAND_DISPLAY names, read on a connection
// of their own that is closed again (their `output` is null). False, with
// *error, when there is no compositor to ask.
bool ReadWaylandOutputs(std::vector<WaylandOutput>* outputs, std::string* error);
