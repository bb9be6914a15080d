// platform/host/multisample.h on WGL: the extension string and
// wglChoosePixelFormatARB, both reached through wglGetProcAddress, which
// answers only while a context is current.
#include "platform/host/multisample.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <initializer_list>

#include "base/extension_list.h"

namespace {

// wglGetProcAddress hands every function out under one generic type.
template <typename Function>
Function WglFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// The WGL extension list of the current device context: the ARB query, else
// the older EXT one; null when the driver has neither.
const char* WglExtensionList() {
  const auto arbQuery =
      WglFunction<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
  if (arbQuery != nullptr) return arbQuery(wglGetCurrentDC());
  const auto extQuery =
      WglFunction<PFNWGLGETEXTENSIONSSTRINGEXTPROC>("wglGetExtensionsStringEXT");
  return extQuery != nullptr ? extQuery() : nullptr;
}

// The first pixel format on the device context for the request with
// `samples` samples; 0 when there is none.
int FindMultisampleFormat(PFNWGLCHOOSEPIXELFORMATARBPROC choose, HDC context, int samples) {
  const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,
                            WGL_SUPPORT_OPENGL_ARB, 1,
                            WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
                            WGL_COLOR_BITS_ARB,     24,
                            WGL_ALPHA_BITS_ARB,     8,
                            WGL_DEPTH_BITS_ARB,     16,
                            WGL_STENCIL_BITS_ARB,   0,
                            WGL_DOUBLE_BUFFER_ARB,  1,
                            WGL_SAMPLE_BUFFERS_ARB, 1,
                            WGL_SAMPLES_ARB,        samples,
                            0,                      0};
  const float noFloatAttributes[] = {0, 0};
  int format = 0;
  UINT count = 0;
  if (!choose(context, attributes, noFloatAttributes, 1, &format, &count) || count == 0) return 0;
  return format;
}

// The samples per pixel the format really has; the request's count when the
// driver cannot say.
int SamplesOfFormat(HDC context, int format, int requested) {
  const auto query =
      WglFunction<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>("wglGetPixelFormatAttribivARB");
  const int attribute = WGL_SAMPLES_ARB;
  int samples = 0;
  if (query == nullptr || !query(context, format, 0, 1, &attribute, &samples)) return requested;
  return samples;
}

}  // namespace

bool HasWindowSystemExtension(const char* name) {
  if (wglGetCurrentContext() == nullptr) return false;
  const char* list = WglExtensionList();
  if (list == nullptr || list[0] == '\0') list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ExtensionListHasName(list, name);
}

bool ChooseMultisampleFormat(MultisampleFormat* format) {
  format->multisampleFound = false;
  if (!HasWindowSystemExtension("WGL_ARB_multisample")) return false;
  const auto choose = WglFunction<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
  if (choose == nullptr) return false;
  HDC context = wglGetCurrentDC();
  for (int samples : {4, 2}) {
    const int found = FindMultisampleFormat(choose, context, samples);
    if (found != 0) {
      format->multisampleFound = true;
      format->multisampleFormat = found;
      format->samples = SamplesOfFormat(context, found, samples);
      return true;
    }
  }
  return false;
}
