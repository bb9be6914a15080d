/*
 * Puts one interface over two kinds of idle source. OpenIdleWatch tries the Wayland compositor,
 * then GNOME's monitor, and keeps the one that opened; its non-null pointer then decides where
 * WaitForIdle and CloseIdleWatch send their calls. The caller owns the watch until CloseIdleWatch,
 * which also accepts null.
 */
#include "platform/idle/idle_watch.h"

#include "platform/idle/idle_internal.h"

struct IdleWatch {
  IdleSource source = IdleSource::ExtIdleNotify;
  WaylandIdle* wayland = nullptr;
  GnomeIdle* gnome = nullptr;
};

const char* IdleSourceName(IdleSource source) {
  switch (source) {
    case IdleSource::ExtIdleNotify:
      return "ext-idle-notify-v1";
    case IdleSource::KdeIdle:
      return "org_kde_kwin_idle";
    default:
      return "org.gnome.Mutter.IdleMonitor";
  }
}

IdleWatch* OpenIdleWatch(unsigned milliseconds, std::string* error) {
  auto* watch = new IdleWatch;
  std::string waylandWhy, gnomeWhy;
  // The compositor's source is one of two protocols, so OpenWaylandIdle fills in which. When it
  // fails, watch->wayland is still null, as the choice in WaitForIdle and CloseIdleWatch needs.
  if (OpenWaylandIdle(milliseconds, &watch->wayland, &watch->source, &waylandWhy)) return watch;
  if (OpenGnomeIdle(milliseconds, &watch->gnome, &gnomeWhy)) {
    watch->source = IdleSource::GnomeIdleMonitor;
    return watch;
  }
  delete watch;
  *error = "the session offers no way to tell when the user is idle: " + waylandWhy + "; " + gnomeWhy;
  return nullptr;
}

IdleSource WatchedSource(const IdleWatch* watch) { return watch->source; }

IdleWait WaitForIdle(IdleWatch* watch, int stopDescriptor, std::string* error) {
  return watch->gnome != nullptr ? WaitForGnomeIdle(watch->gnome, stopDescriptor, error)
                                 : WaitForWaylandIdle(watch->wayland, stopDescriptor, error);
}

void CloseIdleWatch(IdleWatch* watch) {
  if (watch == nullptr) return;
  if (watch->wayland != nullptr) CloseWaylandIdle(watch->wayland);
  if (watch->gnome != nullptr) CloseGnomeIdle(watch->gnome);
  delete watch;
}
