#include "platform/host/multisample.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <initializer_list>

#include "base/extension_list.h"
#include "platform/x11/window_configs.h"

bool HasWindowSystemExtension(const char* name) {
  Display* display = glXGetCurrentDisplay();
  GLXContext context = glXGetCurrentContext();
  if (display == nullptr || context == nullptr) return false;
  int screen = 0;
  glXQueryContext(display, context, GLX_SCREEN, &screen);
  const char* list = glXQueryExtensionsString(display, screen);
  if (list == nullptr || list[0] == '\0') list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ExtensionListHasName(list, name);
}

namespace {

// The first configuration for the request with `samples` samples that is not
// marked slow and draws an opaque window. GLX cannot ask for full acceleration
// the way the request means it, so it asks for anything and skips what the
// driver itself calls slow; glXChooseFBConfig sorts configurations without a
// caveat first. The alpha bits asked for live in the GL's buffer; a window of
// an ARGB visual would be blended with the desktop.
bool FindMultisampleConfig(Display* display, int screen, int samples, GLXFBConfig* found) {
  const auto notSlow = [display](GLXFBConfig config) {
    int caveat = GLX_NONE;
    glXGetFBConfigAttrib(display, config, GLX_CONFIG_CAVEAT, &caveat);
    return caveat != GLX_SLOW_CONFIG && HasOpaqueVisual(display, config);
  };
  return FindWindowConfig(display, screen,
                          {GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 0, GLX_DOUBLEBUFFER, True,
                           GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, samples},
                          notSlow, found);
}

// Whether the current context's renderer is not accelerated by hardware, as
// far as the driver says (GLX_MESA_query_renderer). A software rasteriser
// draws every sample itself: multisampling there costs about as much again as
// the whole picture. A driver that cannot say counts as accelerated.
bool RendererIsSoftware() {
  if (!HasWindowSystemExtension("GLX_MESA_query_renderer")) return false;
  using QueryRenderer = Bool (*)(int attribute, unsigned int* value);
  const auto query = reinterpret_cast<QueryRenderer>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
  unsigned int accelerated = 1;
  return query != nullptr && query(GLX_RENDERER_ACCELERATED_MESA, &accelerated) && accelerated == 0;
}

}  // namespace

bool ChooseMultisampleFormat(MultisampleFormat* format) {
  format->multisampleFound = false;
  if (!HasWindowSystemExtension("GLX_ARB_multisample")) return false;
  // The request is for fully accelerated formats only.
  if (RendererIsSoftware()) return false;
  // glXChooseFBConfig is core GLX 1.3, so unlike the extension's WGL
  // counterpart there is no entry point to look up and find missing.
  Display* display = glXGetCurrentDisplay();
  int screen = 0;
  glXQueryContext(display, glXGetCurrentContext(), GLX_SCREEN, &screen);
  for (int samples : {4, 2}) {
    GLXFBConfig config = nullptr;
    if (FindMultisampleConfig(display, screen, samples, &config)) {
      glXGetFBConfigAttrib(display, config, GLX_FBCONFIG_ID, &format->multisampleFormat);
      glXGetFBConfigAttrib(display, config, GLX_SAMPLES, &format->samples);
      format->multisampleFound = true;
      return true;
    }
  }
  return false;
}
