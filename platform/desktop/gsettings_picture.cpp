// GNOME's, Cinnamon's and MATE's backgrounds are keys of a schema of their
// own in GSettings, written through GIO to whichever backend the session
// uses (dconf on a desktop).
#include <gio/gio.h>

#include "platform/desktop/desktop_internal.h"

namespace {

struct BackgroundKeys {
  const char* schema;
  const char* key;
  // GNOME 42 and later show this one instead of `key` in the dark style;
  // set only where the schema has it.
  const char* darkKey;
  bool takesUri;  // else a file name
};

BackgroundKeys KeysOf(Desktop desktop) {
  switch (desktop) {
    case Desktop::Cinnamon:
      return {"org.cinnamon.desktop.background", "picture-uri", nullptr, true};
    case Desktop::Mate:
      return {"org.mate.background", "picture-filename", nullptr, false};
    default:
      return {"org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true};
  }
}

bool SetKey(GSettings* settings, const BackgroundKeys& keys, const char* key, const char* value, std::string* error) {
  if (g_settings_set_string(settings, key, value)) return true;
  *error = std::string("GSettings would not write ") + keys.schema + " " + key + " (the key is locked down)";
  return false;
}

}  // namespace

bool SetGSettingsPicture(Desktop desktop, const std::string& path, std::string* error) {
  const BackgroundKeys keys = KeysOf(desktop);
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // null when no schema is installed
  GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, keys.schema, TRUE) : nullptr;
  if (schema == nullptr) {
    *error = std::string("the settings schema ") + keys.schema +
             " is not installed: is this the desktop it belongs to? (--desktop names another)";
    return false;
  }
  std::string value = path;
  if (keys.takesUri) {
    GError* failure = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &failure);
    if (uri == nullptr) {
      *error = "cannot make a URI of " + path + ": " + failure->message;
      g_error_free(failure);
      g_settings_schema_unref(schema);
      return false;
    }
    value = uri;
    g_free(uri);
  }
  GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
  bool written = SetKey(settings, keys, keys.key, value.c_str(), error);
  if (written && keys.darkKey != nullptr && g_settings_schema_has_key(schema, keys.darkKey)) {
    written = SetKey(settings, keys, keys.darkKey, value.c_str(), error);
  }
  // The backend may write later; the process may end right after this.
  g_settings_sync();
  g_object_unref(settings);
  g_settings_schema_unref(schema);
  return written;
}
