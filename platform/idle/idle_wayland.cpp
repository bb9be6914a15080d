// The compositor's word on idleness: a notification object for the seat,
// whose "idled" event comes once the user has left it alone for the time
// asked for, and comes again only after input ("resumed") and another such
// stretch.
#include <poll.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/idle/idle_internal.h"

// One connection and the objects made on it. A null member was never made, which lets
// CloseWaylandIdle take apart a half-opened one. The listeners hold a pointer to this struct, so
// it must stay in place until the connection is closed.
struct WaylandIdle {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  // The first seat the compositor names: a desktop has one.
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kdeIdle = nullptr;
  ext_idle_notification_v1* notification = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
  bool idled = false;
};

namespace {

// The seat is only handed to the idle protocols and none of its events are heard, so the first
// version is enough.
constexpr uint32_t SEAT_VERSION = 1;

// Called once for each global the compositor announces, while OpenWaylandIdle waits in its first
// roundtrip. Globals come in no fixed order, so this only binds what it finds; the choice between
// the protocols waits until the roundtrip is over.
void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  WaylandIdle* idle = static_cast<WaylandIdle*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && idle->seat == nullptr) {
    idle->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, SEAT_VERSION));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    idle->notifier =
        static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    idle->kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}

// Does nothing but has to exist, like the resumed handlers below: libwayland aborts the process
// when an event arrives whose listener entry is null.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {.global = RegistryGlobal, .global_remove = RegistryGlobalRemove};

void Idled(void* data) { static_cast<WaylandIdle*>(data)->idled = true; }

void ExtIdled(void* data, ext_idle_notification_v1*) { Idled(data); }
void ExtResumed(void*, ext_idle_notification_v1*) {}
const ext_idle_notification_v1_listener EXT_LISTENER = {.idled = ExtIdled, .resumed = ExtResumed};

void KdeIdled(void* data, org_kde_kwin_idle_timeout*) { Idled(data); }
void KdeResumed(void*, org_kde_kwin_idle_timeout*) {}
const org_kde_kwin_idle_timeout_listener KDE_LISTENER = {.idle = KdeIdled, .resumed = KdeResumed};

// Frees `idle`, so the caller must return at once; *opened is left as it was.
bool Refuse(WaylandIdle* idle, const std::string& reason, std::string* why) {
  CloseWaylandIdle(idle);
  *why = reason;
  return false;
}

}  // namespace

bool OpenWaylandIdle(unsigned milliseconds, WaylandIdle** opened, IdleSource* source, std::string* why) {
  // Checked first because wl_display_connect(nullptr) falls back to the name "wayland-0" when the
  // variable is unset.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || name[0] == '\0') {
    *why = "no Wayland compositor to offer ext-idle-notify-v1 or org_kde_kwin_idle (WAYLAND_DISPLAY is not set)";
    return false;
  }
  auto* idle = new WaylandIdle;
  idle->display = wl_display_connect(nullptr);
  if (idle->display == nullptr) {
    return Refuse(idle, std::string("cannot connect to the Wayland display \"") + name + "\"", why);
  }
  idle->registry = wl_display_get_registry(idle->display);
  wl_registry_add_listener(idle->registry, &REGISTRY_LISTENER, idle);
  // Returns once the compositor has answered everything sent so far, so the globals have all been
  // through RegistryGlobal; before it, seat and both protocol pointers are null.
  if (wl_display_roundtrip(idle->display) < 0) return Refuse(idle, "the Wayland compositor closed the connection", why);
  if (idle->seat == nullptr) return Refuse(idle, "the Wayland compositor has no seat", why);
  if (idle->notifier != nullptr) {
    idle->notification = ext_idle_notifier_v1_get_idle_notification(idle->notifier, milliseconds, idle->seat);
    ext_idle_notification_v1_add_listener(idle->notification, &EXT_LISTENER, idle);
    *source = IdleSource::ExtIdleNotify;
  } else if (idle->kdeIdle != nullptr) {
    idle->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(idle->kdeIdle, idle->seat, milliseconds);
    org_kde_kwin_idle_timeout_add_listener(idle->kdeTimeout, &KDE_LISTENER, idle);
    *source = IdleSource::KdeIdle;
  } else {
    return Refuse(idle, "the Wayland compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle", why);
  }
  // Brings a protocol error in the request for the notification to light here rather than in the
  // first wait. An idled event that arrives this early is kept in the flag for WaitForWaylandIdle.
  if (wl_display_roundtrip(idle->display) < 0) return Refuse(idle, "the Wayland compositor closed the connection", why);
  *opened = idle;
  return true;
}

// Each round dispatches what is queued, looks at the flag the listeners set, and only then sleeps
// in poll on the connection and the stop descriptor. Reading only queues events, so an idled event
// that ends the poll is acted on at the top of the next round.
IdleWait WaitForWaylandIdle(WaylandIdle* idle, int stopDescriptor, std::string* error) {
  for (;;) {
    if (wl_display_dispatch_pending(idle->display) < 0) break;
    if (idle->idled) {
      // Cleared so that one idled event ends one wait; the next call needs another.
      idle->idled = false;
      return IdleWait::Idle;
    }
    // Events already read wait to be dispatched first.
    if (wl_display_prepare_read(idle->display) != 0) continue;
    // Requests still buffered must leave before the sleep, or the compositor could not answer
    // them.
    wl_display_flush(idle->display);
    pollfd watched[2] = {{wl_display_get_fd(idle->display), POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
    const int ready = poll(watched, 2, -1);
    // Any revents count, POLLHUP and POLLERR too, so a broken connection reaches the read, which
    // fails and ends the wait as Lost.
    if (ready > 0 && watched[0].revents != 0) {
      if (wl_display_read_events(idle->display) < 0) break;
    } else {
      // A successful wl_display_prepare_read must be followed by a read or a cancel. This branch
      // also takes a poll interrupted by a signal, where ready is -1 and the loop goes round
      // again.
      wl_display_cancel_read(idle->display);
    }
    // The descriptor is not read here, so what made it readable stays for its owner. Events read
    // in the same round stay queued for a later call.
    if (ready > 0 && watched[1].revents != 0) return IdleWait::Stopped;
  }
  *error = "the Wayland compositor closed the connection";
  return IdleWait::Lost;
}

// Disconnecting frees none of the objects made on the connection.
void CloseWaylandIdle(WaylandIdle* idle) {
  // The notification objects go before the managers that made them, and the connection last, since
  // destroying an object still uses it.
  if (idle->notification != nullptr) ext_idle_notification_v1_destroy(idle->notification);
  if (idle->kdeTimeout != nullptr) org_kde_kwin_idle_timeout_release(idle->kdeTimeout);
  if (idle->notifier != nullptr) ext_idle_notifier_v1_destroy(idle->notifier);
  if (idle->kdeIdle != nullptr) org_kde_kwin_idle_destroy(idle->kdeIdle);
  if (idle->seat != nullptr) wl_seat_destroy(idle->seat);
  if (idle->registry != nullptr) wl_registry_destroy(idle->registry);
  if (idle->display != nullptr) wl_display_disconnect(idle->display);
  delete idle;
}
