// GNOME's word on idleness: an idle watch of its idle monitor, which fires
// (WatchFired with the watch's id) once the user has left the session alone
// for the watch's interval, and fires again only after input and another
// such stretch. The monitor knows nothing of what holds idleness back (a
// video playing); GNOME's session manager does, and is asked before each
// stretch counts.
#include <gio/gio.h>
#include <glib-unix.h>

#include <string>

#include "platform/idle/idle_internal.h"

struct GnomeIdle {
  GMainContext* context = nullptr;
  GDBusConnection* connection = nullptr;
  guint subscription = 0;
  guint32 watchId = 0;
  bool fired = false;
  bool stopped = false;
  bool closed = false;
};

namespace {

constexpr char MONITOR_NAME[] = "org.gnome.Mutter.IdleMonitor";
constexpr char MONITOR_PATH[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char MONITOR_INTERFACE[] = "org.gnome.Mutter.IdleMonitor";
constexpr char SESSION_MANAGER_NAME[] = "org.gnome.SessionManager";
constexpr char SESSION_MANAGER_PATH[] = "/org/gnome/SessionManager";
// The session manager's inhibitor flag for "do not treat the session as idle".
constexpr guint32 INHIBIT_IDLE = 8;
// A service that is there answers at once; one that hangs is as good as absent.
constexpr int CALL_TIMEOUT_MILLISECONDS = 5000;

void WatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
  GnomeIdle* idle = static_cast<GnomeIdle*>(data);
  guint32 id = 0;
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) g_variant_get(parameters, "(u)", &id);
  if (id == idle->watchId) idle->fired = true;
}

void ConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer data) { static_cast<GnomeIdle*>(data)->closed = true; }

gboolean StopReadable(gint, GIOCondition, gpointer data) {
  static_cast<GnomeIdle*>(data)->stopped = true;
  return G_SOURCE_REMOVE;
}

// A method call's reply, or null with *why (the service's absence named as
// such). Both services name their interface as they name themselves.
GVariant* Call(GnomeIdle* idle, const char* name, const char* path, const char* method, GVariant* parameters,
               const char* replyType, std::string* why) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(idle->connection, name, path, name, method, parameters,
                                                G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                CALL_TIMEOUT_MILLISECONDS, nullptr, &error);
  if (reply == nullptr) {
    const bool absent = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    *why = absent ? std::string("no ") + name + " on the session bus" : std::string(name) + ": " + error->message;
    g_error_free(error);
  }
  return reply;
}

// Whether an application asked GNOME's session not to be treated as idle
// now; a session without GNOME's session manager has nobody to ask.
bool IdlenessInhibited(GnomeIdle* idle) {
  std::string why;
  GVariant* reply = Call(idle, SESSION_MANAGER_NAME, SESSION_MANAGER_PATH, "IsInhibited",
                         g_variant_new("(u)", INHIBIT_IDLE), "(b)", &why);
  if (reply == nullptr) return false;
  gboolean inhibited = FALSE;
  g_variant_get(reply, "(b)", &inhibited);
  g_variant_unref(reply);
  return inhibited;
}

bool Refuse(GnomeIdle* idle, const std::string& reason, std::string* why) {
  CloseGnomeIdle(idle);
  *why = reason;
  return false;
}

}  // namespace

// The connection is the watch's own, its signals dispatched in a main
// context of its own, so that nothing else of the process meets them.
bool OpenGnomeIdle(unsigned milliseconds, GnomeIdle** opened, std::string* why) {
  auto* idle = new GnomeIdle;
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    const std::string reason = std::string("no session bus to offer org.gnome.Mutter.IdleMonitor (") + error->message + ")";
    g_error_free(error);
    return Refuse(idle, reason, why);
  }
  idle->context = g_main_context_new();
  g_main_context_push_thread_default(idle->context);
  idle->connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (idle->connection != nullptr) {
    g_signal_connect(idle->connection, "closed", G_CALLBACK(ConnectionClosed), idle);
    idle->subscription =
        g_dbus_connection_signal_subscribe(idle->connection, MONITOR_NAME, MONITOR_INTERFACE, "WatchFired",
                                           MONITOR_PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, WatchFired, idle, nullptr);
  }
  g_main_context_pop_thread_default(idle->context);
  if (idle->connection == nullptr) {
    const std::string reason = std::string("cannot reach the session bus for org.gnome.Mutter.IdleMonitor (") + error->message + ")";
    g_error_free(error);
    return Refuse(idle, reason, why);
  }
  GVariant* reply = Call(idle, MONITOR_NAME, MONITOR_PATH, "AddIdleWatch",
                         g_variant_new("(t)", static_cast<guint64>(milliseconds)), "(u)", why);
  if (reply == nullptr) return Refuse(idle, *why, why);
  g_variant_get(reply, "(u)", &idle->watchId);
  g_variant_unref(reply);
  *opened = idle;
  return true;
}

IdleWait WaitForGnomeIdle(GnomeIdle* idle, int stopDescriptor, std::string* error) {
  GSource* stop = g_unix_fd_source_new(stopDescriptor, G_IO_IN);
  g_source_set_callback(stop, G_SOURCE_FUNC(StopReadable), idle, nullptr);
  g_source_attach(stop, idle->context);
  IdleWait outcome = IdleWait::Idle;
  for (;;) {
    while (!idle->fired && !idle->stopped && !idle->closed) g_main_context_iteration(idle->context, TRUE);
    if (idle->stopped) {
      outcome = IdleWait::Stopped;
      break;
    }
    if (idle->closed) {
      *error = "the session bus closed the connection";
      outcome = IdleWait::Lost;
      break;
    }
    idle->fired = false;
    if (!IdlenessInhibited(idle)) break;
  }
  idle->stopped = false;
  g_source_destroy(stop);
  g_source_unref(stop);
  return outcome;
}

void CloseGnomeIdle(GnomeIdle* idle) {
  if (idle->connection != nullptr) {
    if (idle->subscription != 0) g_dbus_connection_signal_unsubscribe(idle->connection, idle->subscription);
    g_dbus_connection_close_sync(idle->connection, nullptr, nullptr);
    g_object_unref(idle->connection);
  }
  if (idle->context != nullptr) {
    // What the connection left queued there goes with it.
    while (g_main_context_iteration(idle->context, FALSE)) {
    }
    g_main_context_unref(idle->context);
  }
  delete idle;
}
