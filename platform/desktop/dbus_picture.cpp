// Plasma's and XFCE's backgrounds, set through the services their desktops
// run on the session bus.
#include <gio/gio.h>

#include "platform/desktop/desktop_internal.h"

namespace {

// Long enough for a shell busy redrawing every screen; a stuck service still
// ends the call.
constexpr int CALL_TIMEOUT_MILLISECONDS = 30000;

constexpr char XFCE_CHANNEL[] = "xfce4-desktop";

// One line for the user from a failed call: the service's own words, without
// the D-Bus error name GIO puts in front of them.
bool Refused(const char* what, GError* failure, std::string* error) {
  g_dbus_error_strip_remote_error(failure);
  *error = std::string(what) + ": " + failure->message;
  g_error_free(failure);
  return false;
}

// Calls `method` of a service on the session bus; its reply, or null with
// *error set. Services are not started for the call: a desktop that is not
// running has no background to set.
GVariant* Call(const char* service, const char* object, const char* interface, const char* method,
               GVariant* arguments, const char* what, std::string* error) {
  GError* failure = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (bus == nullptr) {
    g_variant_unref(g_variant_ref_sink(arguments));
    Refused("no D-Bus session bus", failure, error);
    return nullptr;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, service, object, interface, method, arguments, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MILLISECONDS, nullptr,
                                                &failure);
  g_object_unref(bus);
  if (reply == nullptr) Refused(what, failure, error);
  return reply;
}

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

bool SetPlasmaPicture(const std::string& path, std::string* error) {
  // The URI goes into a JavaScript string between double quotes: a file URI
  // escapes '"', '\' and every control character, so nothing in it can end
  // the string.
  const std::string uri = FileUri(path);
  if (uri.empty()) {
    *error = "cannot make a URI of " + path;
    return false;
  }
  const std::string script =
      "var all = desktops();\n"
      "for (var i = 0; i < all.length; i++) {\n"
      "  var d = all[i];\n"
      "  d.wallpaperPlugin = \"org.kde.image\";\n"
      "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
      "  d.writeConfig(\"Image\", \"" + uri + "\");\n"
      "}\n";
  GVariant* reply = Call("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                         g_variant_new("(s)", script.c_str()), "Plasma's shell did not take the picture", error);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

bool SetXfcePicture(const std::string& path, std::string* error) {
  // xfdesktop keeps a picture for each monitor and workspace, named by the
  // monitor's connector; the ones it made are those there are.
  GVariant* reply = Call("org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetAllProperties",
                         g_variant_new("(ss)", XFCE_CHANNEL, "/backdrop"), "xfconf did not list the backgrounds",
                         error);
  if (reply == nullptr) return false;
  GVariant* properties = g_variant_get_child_value(reply, 0);
  GVariantIter iterator;
  g_variant_iter_init(&iterator, properties);
  const char* name = nullptr;
  GVariant* value = nullptr;
  int set = 0;
  bool good = true;
  while (good && g_variant_iter_loop(&iterator, "{&sv}", &name, &value)) {
    if (!g_str_has_suffix(name, "/last-image")) continue;
    GVariant* done = Call("org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "SetProperty",
                          g_variant_new("(ssv)", XFCE_CHANNEL, name, g_variant_new_string(path.c_str())),
                          "xfconf did not take the picture", error);
    good = done != nullptr;
    if (good) {
      g_variant_unref(done);
      ++set;
    }
  }
  if (!good) {
    // g_variant_iter_loop keeps its values when left early.
    g_variant_unref(value);
  }
  g_variant_unref(properties);
  g_variant_unref(reply);
  if (good && set == 0) {
    *error = "xfconf's xfce4-desktop channel names no background picture (no last-image under /backdrop): "
             "is xfdesktop running?";
    return false;
  }
  return good;
}
