#include "platform/egl/host_egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Framebuffer objects are GL 3.0; the GL library exports them, glext.h
// declares them.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "base/extension_list.h"
#include "platform/host/host.h"

namespace {

constexpr unsigned FRAME_PERIOD_MILLISECONDS = 32;

struct ThreadTimer {
  TimerTick tick = nullptr;
  unsigned periodMilliseconds = 0;
  unsigned long long nextTickAt = 0;  // simulated milliseconds
};

struct OffscreenHost {
  bool open = false;
  int width = 0, height = 0;
  bool preview = false;
  double scale = 1;
  int samples = 0;

  SceneCallback startScene = nullptr;
  FrameCallback drawSceneFrame = nullptr;
  SceneCallback endScene = nullptr;
  ThreadTimer timer;
  bool started = false;
  long long framesDrawn = 0;
  // Milliseconds of simulated time since the start-up callback.
  unsigned long long now = 0;

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // The scene draws into drawFramebuffer. When it is multisampled, the
  // picture is resolved into resolveFramebuffer to be read.
  GLuint drawFramebuffer = 0, resolveFramebuffer = 0;
};

OffscreenHost host;
// Set by the program before a host opens; it outlives each host.
HostProgram hostProgram;

bool Fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
  return false;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

bool FailEgl(std::string* error, const char* call) {
  const EGLint code = eglGetError();
  return Fail(error, std::string(call) + " failed (EGL error " + Hex(static_cast<unsigned>(code)) + ")");
}

bool CreateContext(std::string* error) {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (clientExtensions == nullptr || !ExtensionListHasName(clientExtensions, "EGL_EXT_platform_base") ||
      !ExtensionListHasName(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    return Fail(error, "EGL offers no surfaceless platform (EGL_EXT_platform_base and EGL_MESA_platform_surfaceless)");
  }
  const auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return Fail(error, "EGL has no eglGetPlatformDisplayEXT");
  host.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (host.display == EGL_NO_DISPLAY) return FailEgl(error, "eglGetPlatformDisplayEXT (surfaceless)");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(host.display, &major, &minor)) return FailEgl(error, "eglInitialize");
  if (!eglBindAPI(EGL_OPENGL_API)) return FailEgl(error, "eglBindAPI(EGL_OPENGL_API)");

  // The picture lives in a framebuffer object, not in an EGL surface; the
  // config only has to admit a desktop GL context that can draw such a picture.
  const EGLint configAttributes[] = {
      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
      EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
      EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
      EGL_DEPTH_SIZE,   16,              EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  if (!eglChooseConfig(host.display, configAttributes, &config, 1, &configCount)) {
    return FailEgl(error, "eglChooseConfig");
  }
  if (configCount <= 0) return Fail(error, "EGL has no config for desktop OpenGL with RGBA8 and a depth buffer");

  // The renderer is OpenGL 1.1 with GLU: it needs the compatibility profile.
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  host.context = eglCreateContext(host.display, config, EGL_NO_CONTEXT, contextAttributes);
  if (host.context == EGL_NO_CONTEXT) return FailEgl(error, "eglCreateContext (OpenGL compatibility profile)");
  if (!eglMakeCurrent(host.display, EGL_NO_SURFACE, EGL_NO_SURFACE, host.context)) {
    return FailEgl(error, "eglMakeCurrent (surfaceless)");
  }
  return true;
}

GLuint NewRenderbuffer(int samples, GLenum format) {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, host.width, host.height);
  return name;
}

bool NewFramebuffer(GLuint color, GLuint depth, const char* what, GLuint* framebuffer, std::string* error) {
  glGenFramebuffers(1, framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (depth != 0) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    return Fail(error, std::string(what) + " is incomplete (framebuffer status " + Hex(status) + ")");
  }
  return true;
}

bool CreateFramebuffers(const HostConfig& config, std::string* error) {
  GLint maxSize = 0, maxSamples = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  if (host.width > maxSize || host.height > maxSize) {
    return Fail(error, "the GL draws images of at most " + std::to_string(maxSize) + " pixels a side");
  }
  if (host.samples > maxSamples) {
    return Fail(error, std::to_string(host.samples) + " samples asked for, the GL offers at most " +
                           std::to_string(maxSamples));
  }
  const GLenum depthFormat = config.depthClass >= 2 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24;
  if (host.samples > 0 &&
      !NewFramebuffer(NewRenderbuffer(0, GL_RGBA8), 0, "the resolve framebuffer", &host.resolveFramebuffer, error)) {
    return false;
  }
  const GLuint color = NewRenderbuffer(host.samples, GL_RGBA8);
  const GLuint depth = NewRenderbuffer(host.samples, depthFormat);
  if (!NewFramebuffer(color, depth, "the drawing framebuffer", &host.drawFramebuffer, error)) return false;
  const GLenum glError = glGetError();
  if (glError != GL_NO_ERROR) return Fail(error, "setting up the framebuffer failed (GL error " + Hex(glError) + ")");
  return true;
}

// GL keeps an error until it is asked for; one flag per kind of error.
void ClearGlErrors() {
  for (int kinds = 0; kinds < 8; ++kinds) {
    if (glGetError() == GL_NO_ERROR) return;
  }
}

// Runs the thread timer's ticks that fall due up to the simulated moment of
// the next frame. The frame timer and the program's timer both run at 32 ms,
// so in practice this is one tick before each frame.
void AdvanceToNextFrame() {
  host.now += FRAME_PERIOD_MILLISECONDS;
  while (host.timer.tick != nullptr && host.timer.nextTickAt <= host.now) {
    host.timer.nextTickAt += host.timer.periodMilliseconds;
    host.timer.tick();
  }
}

}  // namespace

void SetHostProgram(const HostProgram& program) { hostProgram = program; }

void SetStartupCallback(SceneCallback startScene) { host.startScene = startScene; }

void SetContextEndCallback(SceneCallback endScene) { host.endScene = endScene; }

void SetFrameCallback(FrameCallback drawSceneFrame) { host.drawSceneFrame = drawSceneFrame; }

bool IsPreviewMode() { return host.preview; }

void GetDrawingAreaSize(int* width, int* height) {
  *width = host.width;
  *height = host.height;
}

double GetDrawingAreaScale() { return host.scale; }

void StartThreadTimer(unsigned periodMilliseconds, TimerTick tick) {
  host.timer.tick = tick;
  // A zero period would tick without end within one frame.
  host.timer.periodMilliseconds = std::max(periodMilliseconds, 1u);
  host.timer.nextTickAt = host.now + host.timer.periodMilliseconds;
}

bool OpenOffscreenHost(const OffscreenOptions& options, std::string* error) {
  if (host.open) return Fail(error, "an offscreen host is already open");
  if (options.width < 1 || options.height < 1) return Fail(error, "the image needs a width and a height of 1 or more");
  if (options.samples < 0 || options.samples == 1) return Fail(error, "samples must be 0 or at least 2");
  if (!(options.scale >= 1 && options.scale <= MAX_DRAWING_AREA_SCALE)) {
    return Fail(error, "the scale must lie between 1 and " + std::to_string(static_cast<int>(MAX_DRAWING_AREA_SCALE)));
  }

  host = OffscreenHost{};
  host.width = options.width;
  host.height = options.height;
  host.preview = options.preview;
  host.scale = options.scale;
  host.samples = options.samples;
  const HostConfig config = hostProgram.provideConfig != nullptr ? hostProgram.provideConfig() : HostConfig{};
  if (!CreateContext(error) || !CreateFramebuffers(config, error)) {
    CloseOffscreenHost();
    return false;
  }
  host.open = true;
  return true;
}

bool RunOffscreenFrames(int frames, std::string* error) {
  if (!host.open) return Fail(error, "no offscreen host is open");
  if (frames < 0) return Fail(error, "a negative number of frames");
  if (!host.started) {
    host.started = true;
    if (host.startScene != nullptr) host.startScene();
    glViewport(0, 0, host.width, host.height);
  }
  for (int frame = 0; frame < frames; ++frame) {
    AdvanceToNextFrame();
    if (host.drawSceneFrame != nullptr) host.drawSceneFrame();
    glFinish();
    ++host.framesDrawn;
  }
  return true;
}

bool ReadOffscreenImage(std::vector<unsigned char>* rgba) {
  if (!host.open || host.framesDrawn == 0) return false;
  const size_t rowBytes = static_cast<size_t>(host.width) * 4;
  rgba->assign(rowBytes * host.height, 0);

  // An error, a scissor box or pixel packing the scene left behind must not
  // change what is read (the scissor test clips the resolving blit).
  ClearGlErrors();
  glPushAttrib(GL_SCISSOR_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  GLuint source = host.drawFramebuffer;
  if (host.resolveFramebuffer != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, host.drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.resolveFramebuffer);
    glBlitFramebuffer(0, 0, host.width, host.height, 0, 0, host.width, host.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = host.resolveFramebuffer;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glReadPixels(0, 0, host.width, host.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
  glBindFramebuffer(GL_FRAMEBUFFER, host.drawFramebuffer);
  glPopClientAttrib();
  glPopAttrib();
  if (glGetError() != GL_NO_ERROR) return false;

  // GL rows run from the bottom up.
  for (int top = 0, bottom = host.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(rgba->begin() + top * rowBytes, rgba->begin() + (top + 1) * rowBytes,
                     rgba->begin() + bottom * rowBytes);
  }
  return true;
}

void CloseOffscreenHost() {
  // The framebuffers and renderbuffers go with the context. The display stays
  // initialised until the process ends: terminating it unloads the GL driver,
  // which would lose what the driver keeps for itself and load it again for
  // the next host.
  if (host.context != EGL_NO_CONTEXT) {
    if (host.started && host.endScene != nullptr) host.endScene();
    eglMakeCurrent(host.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(host.display, host.context);
  }
  host = OffscreenHost{};
}
