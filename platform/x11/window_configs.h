// The one way this host asks GLX for a framebuffer configuration: for its own
// window, for the multisample request and for a window it is given.
#pragma once

#include <GL/glx.h>

#include <functional>
#include <initializer_list>

// The best of the screen's configurations, in glXChooseFBConfig's order, that
// can draw into an X window with RGBA colour of at least 8 bits a channel,
// meets `more` (attribute, value pairs as glXChooseFBConfig takes them,
// without the closing None) and passes `accept`. False when none does.
bool FindWindowConfig(Display* display, int screen, std::initializer_list<int> more,
                      const std::function<bool(GLXFBConfig)>& accept, GLXFBConfig* found);

// Whether the configuration's X visual has no alpha channel: its depth holds
// the red, green and blue bits and nothing more. A window of a 32-bit ARGB
// visual would be blended with the desktop by a compositor.
bool HasOpaqueVisual(Display* display, GLXFBConfig config);
