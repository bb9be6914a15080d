#include "platform/wayland/host_wayland.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_loop.h"
#include "platform/wayland/outputs.h"
#include "xdg-shell-client-protocol.h"

extern char** environ;

namespace {

constexpr char PROGRAM_NAME[] = "Velmora.scr";
// How the first process tells a copy which output it covers: the output's
// name in the compositor's registry, which every client of it sees alike.
constexpr char OUTPUT_VARIABLE[] = "VELMORA_WAYLAND_OUTPUT";
// A copy holds its end of a socket pair with the first process here. Either
// side ending closes it, which the other sees.
constexpr int LIFELINE_DESCRIPTOR = 3;
// The protocol versions whose events the listeners below handle.
constexpr uint32_t COMPOSITOR_VERSION = 4;  // wl_surface.set_buffer_scale
constexpr uint32_t SEAT_VERSION = 5;        // the pointer's frame and axis details
constexpr uint32_t WM_BASE_VERSION = 1;

// A copy of this program covering another output.
struct OutputCopy {
  pid_t pid = -1;
  int lifeline = -1;
};

struct WaylandHost {
  HostMode mode = HostMode::TestWindow;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
  // The output full screen covers; null for the test window.
  WaylandOutput* covered = nullptr;

  wl_surface* surface = nullptr;
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_egl_window* eglWindow = nullptr;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  // Asked for with each frame shown, until the compositor has shown it.
  wl_callback* frameCallback = nullptr;

  // The size the compositor last asked for, in its logical units (0: ours
  // to choose), and whether the surface has had its first configure.
  int configuredWidth = 0;
  int configuredHeight = 0;
  bool configured = false;
  // The buffer's size in pixels, the drawing area of hostHooks, and the
  // number of them to a logical pixel of the compositor.
  int width = 0;
  int height = 0;
  int scale = 1;

  bool pointerStartKnown = false;
  double pointerStartX = 0;
  double pointerStartY = 0;
  // Set by an event that ends the program.
  bool ending = false;

  // The test window's keyboard, to tell Escape from other keys.
  xkb_context* keyContext = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;

  std::vector<OutputCopy> copies;
  // In a copy: its end of the line to the first process; -1 in the first.
  int lifeline = -1;
};

// The process's host, which the hooks of platform/host/host.h reach.
WaylandHost host;

bool Complain(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, what.c_str());
  return false;
}

std::string EglErrorText() {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string("EGL error ") + text;
}

bool FullScreen() { return host.mode == HostMode::OwnFullScreen; }

// ---------------------------------------------------------------- the keyboard

void ForgetKeymap() {
  if (host.keyState != nullptr) xkb_state_unref(host.keyState);
  if (host.keymap != nullptr) xkb_keymap_unref(host.keymap);
  host.keyState = nullptr;
  host.keymap = nullptr;
}

// Only the test window needs to know which key is which; full screen ends
// at any key.
void KeyboardKeymap(void*, wl_keyboard*, uint32_t format, int32_t descriptor, uint32_t size) {
  if (host.mode == HostMode::TestWindow && format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (text != MAP_FAILED) {
      ForgetKeymap();
      if (host.keyContext == nullptr) host.keyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
      if (host.keyContext != nullptr) {
        // The text ends in a null byte as a rule; nothing beyond the map is read.
        const char* keymapText = static_cast<const char*>(text);
        host.keymap = xkb_keymap_new_from_buffer(host.keyContext, keymapText, strnlen(keymapText, size),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      }
      if (host.keymap != nullptr) host.keyState = xkb_state_new(host.keymap);
      munmap(text, size);
    }
  }
  close(descriptor);
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}

void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

// Evdev key codes are 8 below the keymap's.
constexpr uint32_t XKB_KEYCODE_OFFSET = 8;

void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  if (FullScreen()) {
    host.ending = true;
  } else if (host.keyState != nullptr &&
             xkb_state_key_get_one_sym(host.keyState, key + XKB_KEYCODE_OFFSET) == XKB_KEY_Escape) {
    host.ending = true;
  }
}

void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
  if (host.keyState != nullptr) xkb_state_update_mask(host.keyState, depressed, latched, locked, 0, 0, group);
}

void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener KEYBOARD_LISTENER = {.keymap = KeyboardKeymap,
                                                .enter = KeyboardEnter,
                                                .leave = KeyboardLeave,
                                                .key = KeyboardKey,
                                                .modifiers = KeyboardModifiers,
                                                .repeat_info = KeyboardRepeatInfo};

// ---------------------------------------------------------------- the pointer

// Whether the pointer, at (x, y) in the surface's logical units, is farther
// than the threshold from where it was first seen over the surface.
bool PointerMovedFarFromStart(wl_fixed_t x, wl_fixed_t y) {
  const double pixelX = wl_fixed_to_double(x) * host.scale;
  const double pixelY = wl_fixed_to_double(y) * host.scale;
  if (!host.pointerStartKnown) {
    host.pointerStartKnown = true;
    host.pointerStartX = pixelX;
    host.pointerStartY = pixelY;
  }
  return std::abs(pixelX - host.pointerStartX) > POINTER_MOVEMENT_THRESHOLD ||
         std::abs(pixelY - host.pointerStartY) > POINTER_MOVEMENT_THRESHOLD;
}

// Full screen hides the pointer over its surface: a surface of no cursor.
void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  if (!FullScreen()) return;
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  if (PointerMovedFarFromStart(x, y)) host.ending = true;
}

void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}

void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (FullScreen() && PointerMovedFarFromStart(x, y)) host.ending = true;
}

void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (FullScreen() && state == WL_POINTER_BUTTON_STATE_PRESSED) host.ending = true;
}

void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener POINTER_LISTENER = {.enter = PointerEnter,
                                              .leave = PointerLeave,
                                              .motion = PointerMotion,
                                              .button = PointerButton,
                                              .axis = PointerAxis,
                                              .frame = PointerFrame,
                                              .axis_source = PointerAxisSource,
                                              .axis_stop = PointerAxisStop,
                                              .axis_discrete = PointerAxisDiscrete,
                                              .axis_value120 = nullptr};

void SeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasKeyboard && host.keyboard == nullptr) {
    host.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(host.keyboard, &KEYBOARD_LISTENER, nullptr);
  } else if (!hasKeyboard && host.keyboard != nullptr) {
    if (wl_keyboard_get_version(host.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(host.keyboard);
    } else {
      wl_keyboard_destroy(host.keyboard);
    }
    host.keyboard = nullptr;
  }
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (hasPointer && host.pointer == nullptr) {
    host.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(host.pointer, &POINTER_LISTENER, nullptr);
  } else if (!hasPointer && host.pointer != nullptr) {
    if (wl_pointer_get_version(host.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(host.pointer);
    } else {
      wl_pointer_destroy(host.pointer);
    }
    host.pointer = nullptr;
  }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SEAT_LISTENER = {.capabilities = SeatCapabilities, .name = SeatName};

// ---------------------------------------------------------------- the registry and the shell

void WmBasePing(void*, xdg_wm_base* wmBase, uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }

const xdg_wm_base_listener WM_BASE_LISTENER = {.ping = WmBasePing};

void RegistryGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const auto bind = [&](const wl_interface* wanted, uint32_t highest) {
    return wl_registry_bind(registry, name, wanted, std::min(version, highest));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 3) {
    host.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, COMPOSITOR_VERSION));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    host.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, WM_BASE_VERSION));
    xdg_wm_base_add_listener(host.wmBase, &WM_BASE_LISTENER, nullptr);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && host.seat == nullptr) {
    host.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, SEAT_VERSION));
    wl_seat_add_listener(host.seat, &SEAT_LISTENER, nullptr);
  } else if (IsScaledOutputGlobal(interface, version)) {
    host.outputs.push_back(std::make_unique<WaylandOutput>());
    BindWaylandOutput(registry, name, host.outputs.back().get());
  }
}

// A monitor unplugged is the user's doing, as input is: the process that
// covered it ends, and every other with it.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto output = host.outputs.begin(); output != host.outputs.end(); ++output) {
    if ((*output)->registryName != name) continue;
    if (host.covered == output->get()) {
      host.ending = true;
      host.covered = nullptr;
    }
    wl_output_destroy((*output)->output);
    host.outputs.erase(output);
    return;
  }
}

const wl_registry_listener REGISTRY_LISTENER = {.global = RegistryGlobal, .global_remove = RegistryGlobalRemove};

// ---------------------------------------------------------------- the surface

// The size the drawing area takes from the compositor's last configure: the
// size it asked for, else the covered output's mode, else the test window's
// own; in pixels, at the host's scale.
void TakeConfiguredSize() {
  if (host.configuredWidth > 0 && host.configuredHeight > 0) {
    host.width = host.configuredWidth * host.scale;
    host.height = host.configuredHeight * host.scale;
  } else if (host.covered != nullptr && host.covered->width > 0 && host.covered->height > 0) {
    host.width = host.covered->width;
    host.height = host.covered->height;
  } else {
    host.width = TEST_WINDOW_WIDTH * host.scale;
    host.height = TEST_WINDOW_HEIGHT * host.scale;
  }
}

void ApplyViewport() { glViewport(0, 0, host.width, host.height); }

// A surface can only show whole logical pixels of a scaled buffer.
void FollowConfiguredSize() {
  const int oldWidth = host.width, oldHeight = host.height;
  TakeConfiguredSize();
  host.width -= host.width % host.scale;
  host.height -= host.height % host.scale;
  hostHooks.width = host.width;
  hostHooks.height = host.height;
  if (host.eglWindow == nullptr || (host.width == oldWidth && host.height == oldHeight)) return;
  wl_egl_window_resize(host.eglWindow, host.width, host.height, 0, 0);
  ApplyViewport();
}

void ShellSurfaceConfigure(void*, xdg_surface* shellSurface, uint32_t serial) {
  xdg_surface_ack_configure(shellSurface, serial);
  host.configured = true;
  FollowConfiguredSize();
}

const xdg_surface_listener SHELL_SURFACE_LISTENER = {.configure = ShellSurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  host.configuredWidth = width;
  host.configuredHeight = height;
}

void ToplevelClose(void*, xdg_toplevel*) { host.ending = true; }

const xdg_toplevel_listener TOPLEVEL_LISTENER = {
    .configure = ToplevelConfigure, .close = ToplevelClose, .configure_bounds = nullptr, .wm_capabilities = nullptr};

// Nothing of the desktop shows through the scene, whose clear colour's alpha
// means nothing here.
void DeclareOpaque() {
  wl_region* region = wl_compositor_create_region(host.compositor);
  wl_region_add(region, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(host.surface, region);
  wl_region_destroy(region);
}

// Makes the surface a toplevel (full screen on the covered output) and waits
// for the compositor's first configure, which says its size.
bool MakeToplevel() {
  host.surface = wl_compositor_create_surface(host.compositor);
  host.shellSurface = xdg_wm_base_get_xdg_surface(host.wmBase, host.surface);
  xdg_surface_add_listener(host.shellSurface, &SHELL_SURFACE_LISTENER, nullptr);
  host.toplevel = xdg_surface_get_toplevel(host.shellSurface);
  xdg_toplevel_add_listener(host.toplevel, &TOPLEVEL_LISTENER, nullptr);
  xdg_toplevel_set_title(host.toplevel, "Velmora");
  xdg_toplevel_set_app_id(host.toplevel, "velmora");
  if (FullScreen()) xdg_toplevel_set_fullscreen(host.toplevel, host.covered->output);
  wl_surface_set_buffer_scale(host.surface, host.scale);
  DeclareOpaque();
  wl_surface_commit(host.surface);
  while (!host.configured && !host.ending) {
    if (wl_display_dispatch(host.display) < 0) return Complain("the compositor closed the connection");
  }
  return !host.ending;
}

// ---------------------------------------------------------------- EGL

int RequiredDepthBits(const HostConfig& config) { return config.depthClass >= 2 ? 32 : 16; }

// The configuration of the window's buffers: opaque 8-bit RGB, a depth
// buffer, desktop OpenGL; multisampled with 4 samples, else 2, where EGL
// offers it, as the X11 host's own windows are.
bool ChooseEglConfig(const HostConfig& config, EGLConfig* chosen) {
  for (const int samples : {4, 2, 0}) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 0,
                                 EGL_DEPTH_SIZE,
                                 RequiredDepthBits(config),
                                 EGL_SAMPLE_BUFFERS,
                                 samples > 0 ? 1 : 0,
                                 EGL_SAMPLES,
                                 samples,
                                 EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(host.eglDisplay, attributes, chosen, 1, &count) && count > 0) return true;
  }
  return false;
}

// Buffers are swapped as the frame timer says, never held back until the
// compositor next repaints (which it may never do for a hidden surface).
bool MakeEglContext(const HostConfig& config) {
  host.eglDisplay = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, host.display, nullptr);
  if (host.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(host.eglDisplay, nullptr, nullptr)) {
    return Complain("EGL cannot draw on this Wayland display (" + EglErrorText() + ")");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return Complain("EGL offers no desktop OpenGL (" + EglErrorText() + ")");
  EGLConfig eglConfig = nullptr;
  if (!ChooseEglConfig(config, &eglConfig)) {
    return Complain("EGL has no window configuration for OpenGL with 8-bit RGB and a depth buffer of at least " +
                    std::to_string(RequiredDepthBits(config)) + " bits");
  }
  // The renderer is OpenGL 1.1 with GLU: it needs the compatibility profile.
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  host.context = eglCreateContext(host.eglDisplay, eglConfig, EGL_NO_CONTEXT, contextAttributes);
  if (host.context == EGL_NO_CONTEXT) {
    return Complain("EGL cannot make an OpenGL compatibility context (" + EglErrorText() + ")");
  }
  host.eglWindow = wl_egl_window_create(host.surface, host.width, host.height);
  host.eglSurface = eglCreatePlatformWindowSurface(host.eglDisplay, eglConfig, host.eglWindow, nullptr);
  if (host.eglWindow == nullptr || host.eglSurface == EGL_NO_SURFACE ||
      !eglMakeCurrent(host.eglDisplay, host.eglSurface, host.eglSurface, host.context)) {
    return Complain("cannot draw into its window with OpenGL (" + EglErrorText() + ")");
  }
  eglSwapInterval(host.eglDisplay, 0);
  return true;
}

// The connection stays open until the process ends, as the X11 host's does:
// Mesa's driver would otherwise be unloaded with memory still allocated.
void ReleaseContext() {
  if (host.eglDisplay == EGL_NO_DISPLAY) return;
  eglMakeCurrent(host.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (host.eglSurface != EGL_NO_SURFACE) eglDestroySurface(host.eglDisplay, host.eglSurface);
  if (host.context != EGL_NO_CONTEXT) eglDestroyContext(host.eglDisplay, host.context);
  if (host.eglWindow != nullptr) wl_egl_window_destroy(host.eglWindow);
  host.eglSurface = EGL_NO_SURFACE;
  host.context = EGL_NO_CONTEXT;
  host.eglWindow = nullptr;
}

// ---------------------------------------------------------------- copies for the other outputs

// This process's environment with OUTPUT_VARIABLE naming `output`.
std::vector<std::string> CopyEnvironment(const WaylandOutput& output) {
  std::vector<std::string> entries;
  const std::string prefix = std::string(OUTPUT_VARIABLE) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) entries.emplace_back(*entry);
  }
  entries.push_back(prefix + std::to_string(output.registryName));
  return entries;
}

// Starts a copy of this program, with the arguments it was started with, for
// each output but the first, which this process covers.
void StartOutputCopies(char* const* startArguments) {
  // The program by its own name, which process lists then show for each copy.
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    Complain(std::string("cannot find its own program to start copies for the other outputs: ") +
             std::strerror(errno));
    return;
  }
  program[length] = '\0';
  for (size_t i = 1; i < host.outputs.size(); ++i) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      Complain(std::string("cannot start a copy for another output: ") + std::strerror(errno));
      return;
    }
    std::vector<std::string> environment = CopyEnvironment(*host.outputs[i]);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], LIFELINE_DESCRIPTOR);
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, program, &actions, nullptr, startArguments, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failure != 0) {
      close(ends[0]);
      Complain(std::string("cannot start a copy for another output: ") + std::strerror(failure));
      return;
    }
    host.copies.push_back({pid, ends[0]});
  }
}

// Ends every copy and waits until they are gone, so that whoever waits for
// this process finds every output free when it ends.
void EndOutputCopies() {
  for (const OutputCopy& copy : host.copies) {
    kill(copy.pid, SIGTERM);
    close(copy.lifeline);
  }
  for (const OutputCopy& copy : host.copies) {
    while (waitpid(copy.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  host.copies.clear();
}

// A copy's line broke: it has ended. Input over its output (status 0) ends
// them all; a copy that could not run leaves its output to the desktop, and
// the others run on.
void CopyEnded(size_t index) {
  const OutputCopy copy = host.copies[index];
  host.copies.erase(host.copies.begin() + static_cast<long>(index));
  close(copy.lifeline);
  int status = 0;
  while (waitpid(copy.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) host.ending = true;
}

// In a copy: takes the output the first process named and the line to it.
bool TakeCopyRole(const char* outputName) {
  host.lifeline = LIFELINE_DESCRIPTOR;
  fcntl(host.lifeline, F_SETFD, FD_CLOEXEC);
  unsetenv(OUTPUT_VARIABLE);
  for (const auto& output : host.outputs) {
    if (std::to_string(output->registryName) == outputName) {
      host.covered = output.get();
      return true;
    }
  }
  return Complain(std::string("the output it was to cover (") + outputName + ") has gone");
}

// ---------------------------------------------------------------- the loop

void FrameShown(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  host.frameCallback = nullptr;
}

const wl_callback_listener FRAME_LISTENER = {.done = FrameShown};

// The compositor says when it has shown a frame, and says nothing while the
// surface cannot be seen (another workspace, beneath a lock screen): the
// next frame waits for that word, as the X11 host draws nothing into a
// window fully covered.
bool SurfaceShowsFrames() { return host.frameCallback == nullptr; }

// A frame that drew nothing is not shown: the back buffer holds nothing
// defined after the previous swap.
void DrawFrame() {
  if (hostHooks.drawSceneFrame == nullptr || !hostHooks.drawSceneFrame()) return;
  host.frameCallback = wl_surface_frame(host.surface);
  wl_callback_add_listener(host.frameCallback, &FRAME_LISTENER, nullptr);
  eglSwapBuffers(host.eglDisplay, host.eglSurface);
}

// Waits for the compositor's events, a signal, a copy's or the first
// process's line, or the next timer, and reads the events. False when the
// connection to the compositor is lost.
bool WaitAndReadEvents() {
  while (wl_display_prepare_read(host.display) != 0) {
    if (wl_display_dispatch_pending(host.display) < 0) return false;
  }
  if (host.ending) {
    wl_display_cancel_read(host.display);
    return true;
  }
  wl_display_flush(host.display);
  std::vector<pollfd> watched = {{wl_display_get_fd(host.display), POLLIN, 0}, {EndingSignalDescriptor(), POLLIN, 0}};
  if (host.lifeline >= 0) watched.push_back({host.lifeline, POLLIN, 0});
  for (const OutputCopy& copy : host.copies) watched.push_back({copy.lifeline, POLLIN, 0});
  const int ready = poll(watched.data(), watched.size(), MillisecondsToNextTimer(hostHooks.timers, SurfaceShowsFrames()));
  if (ready > 0 && (watched[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    if (wl_display_read_events(host.display) < 0) return false;
  } else {
    wl_display_cancel_read(host.display);
  }
  if (ready <= 0) return wl_display_dispatch_pending(host.display) >= 0;
  if (watched[1].revents != 0) host.ending = true;
  size_t next = 2;
  if (host.lifeline >= 0 && watched[next++].revents != 0) host.ending = true;
  // Backwards, since an ended copy leaves the list.
  for (size_t i = host.copies.size(); i-- > 0;) {
    if (watched[next + i].revents != 0) CopyEnded(i);
  }
  return wl_display_dispatch_pending(host.display) >= 0;
}

// One thread runs the compositor's events, the frame timer and the program's
// own timer, so no callback ever runs inside another.
void RunLoop() {
  LoopRunning();
  hostHooks.timers.frame = StartedTimer(FRAME_PERIOD);
  while (!host.ending) {
    RunDueTimers(&hostHooks.timers, SurfaceShowsFrames(), DrawFrame);
    if (!WaitAndReadEvents()) {
      Complain("the compositor closed the connection");
      return;
    }
  }
}

// Connects and learns the compositor's globals and every output's mode and
// scale.
bool Connect() {
  host.display = wl_display_connect(nullptr);
  if (host.display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Complain(std::string("cannot connect to the Wayland display \"") + (name != nullptr ? name : "") + "\"");
  }
  host.registry = wl_display_get_registry(host.display);
  wl_registry_add_listener(host.registry, &REGISTRY_LISTENER, nullptr);
  // The first round trip announces the globals, the second the outputs'
  // modes and scales.
  if (wl_display_roundtrip(host.display) < 0 || wl_display_roundtrip(host.display) < 0) {
    return Complain("the compositor closed the connection");
  }
  if (host.compositor == nullptr) return Complain("the compositor offers no wl_compositor of version 3 or later");
  if (host.wmBase == nullptr) return Complain("the compositor offers no xdg_wm_base (xdg-shell)");
  return true;
}

// The scale the scene draws at: full screen the covered output's, the test
// window the largest of any output's, so that it is sharp wherever it is put.
int ChooseScale() {
  if (host.covered != nullptr) return host.covered->scale;
  int scale = 1;
  for (const auto& output : host.outputs) scale = std::max(scale, output->scale);
  return scale;
}

}  // namespace

// ---------------------------------------------------------------- the program

int RunWaylandHost(const HostCommandLine& commandLine, int argc, char** argv, char* const* startArguments) {
  if (commandLine.mode == HostMode::ConfigurationDialog) return RunConfigurationMode(PROGRAM_NAME, argc, argv);
  host.mode = commandLine.mode;
  if (!CatchEndingSignals()) {
    Complain(std::string("cannot catch SIGTERM: ") + std::strerror(errno));
    return 1;
  }
  if (!Connect()) return 1;
  if (FullScreen()) {
    const char* outputName = std::getenv(OUTPUT_VARIABLE);
    if (outputName != nullptr) {
      if (!TakeCopyRole(outputName)) return 1;
    } else if (host.outputs.empty()) {
      Complain("the compositor has no output to cover");
      return 1;
    } else {
      host.covered = host.outputs.front().get();
      StartOutputCopies(startArguments);
    }
  }
  host.scale = ChooseScale();
  hostHooks.scale = std::min<double>(host.scale, MAX_DRAWING_AREA_SCALE);

  const HostConfig config = hostHooks.program.provideConfig != nullptr ? hostHooks.program.provideConfig() : HostConfig{};
  const bool ready = MakeToplevel() && MakeEglContext(config);
  if (ready) {
    if (hostHooks.startScene != nullptr) hostHooks.startScene();
    ApplyViewport();
    RunLoop();
    if (hostHooks.endScene != nullptr) hostHooks.endScene();
  }
  ReleaseContext();
  EndOutputCopies();
  return ready ? 0 : 1;
}
