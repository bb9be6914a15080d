#include "platform/wayland/outputs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

namespace {

// wl_output.scale and done.
constexpr uint32_t OUTPUT_VERSION = 2;

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<WaylandOutput*>(data);
  output->width = width;
  output->height = height;
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

// The events of later versions than the one bound never come.
const wl_output_listener OUTPUT_LISTENER = {.geometry = OutputGeometry,
                                            .mode = OutputMode,
                                            .done = OutputDone,
                                            .scale = OutputScale,
                                            .name = nullptr,
                                            .description = nullptr};

void ListOutput(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (!IsScaledOutputGlobal(interface, version)) return;
  auto* outputs = static_cast<std::list<WaylandOutput>*>(data);
  outputs->emplace_back();
  BindWaylandOutput(registry, name, &outputs->back());
}

void IgnoreRemoval(void*, wl_registry*, uint32_t) {}

const wl_registry_listener LISTING_LISTENER = {.global = ListOutput, .global_remove = IgnoreRemoval};

}  // namespace

bool IsScaledOutputGlobal(const char* interface, uint32_t version) {
  return std::strcmp(interface, wl_output_interface.name) == 0 && version >= OUTPUT_VERSION;
}

void BindWaylandOutput(wl_registry* registry, uint32_t name, WaylandOutput* output) {
  output->registryName = name;
  output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, OUTPUT_VERSION));
  wl_output_add_listener(output->output, &OUTPUT_LISTENER, output);
}

bool ReadWaylandOutputs(std::vector<WaylandOutput>* outputs, std::string* error) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    *error = std::string("cannot connect to the Wayland display \"") + (name != nullptr ? name : "") + "\"";
    return false;
  }
  // A list, whose elements stay where they are as it grows.
  std::list<WaylandOutput> listed;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &LISTING_LISTENER, &listed);
  // The first round trip announces the globals, the second the outputs'
  // modes and scales.
  const bool read = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  for (WaylandOutput& output : listed) {
    wl_output_destroy(output.output);
    output.output = nullptr;
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!read) {
    *error = "the Wayland compositor closed the connection";
    return false;
  }
  outputs->assign(listed.begin(), listed.end());
  return true;
}
