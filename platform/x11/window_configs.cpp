/*
 * Picks GLX framebuffer configurations by letting glXChooseFBConfig filter and sort them, then
 * showing them in that order to the caller's predicate until one passes. HasOpaqueVisual is a test
 * such a predicate can use.
 */
#include "platform/x11/window_configs.h"

#include <vector>

bool FindWindowConfig(Display* display, int screen, std::initializer_list<int> more,
                      const std::function<bool(GLXFBConfig)>& accept, GLXFBConfig* found) {
  std::vector<int> attributes = {
      GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
      GLX_RENDER_TYPE, GLX_RGBA_BIT,
      GLX_X_RENDERABLE, True,
      GLX_RED_SIZE, 8,
      GLX_GREEN_SIZE, 8,
      GLX_BLUE_SIZE, 8,
  };
  attributes.insert(attributes.end(), more.begin(), more.end());
  attributes.push_back(None);
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes.data(), &count);
  bool accepted = false;
  for (int i = 0; i < count && !accepted; ++i) {
    if (accept(configs[i])) {
      *found = configs[i];
      accepted = true;
    }
  }
  // Frees the array alone; the handle copied to `found` stays valid.
  if (configs != nullptr) XFree(configs);
  return accepted;
}

bool HasOpaqueVisual(Display* display, GLXFBConfig config) {
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  if (visual == nullptr) return false;
  const unsigned long colorBits = visual->red_mask | visual->green_mask | visual->blue_mask;
  // Masks of 8 bits each give 24: depth 24 is opaque, depth 32 is not.
  const bool opaque = visual->depth == __builtin_popcountl(colorBits);
  XFree(visual);
  return opaque;
}
