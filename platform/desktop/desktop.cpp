/*
 * Settles which desktop is in use and sends size queries and picture changes to the code for that
 * desktop. A desktop comes either from a name the user typed or from the session's environment,
 * each matched against its own table by the same lookup. The resulting enum value then picks the
 * backend in the size and set functions, which pass that backend's result and error text straight
 * back. Nothing is kept between calls.
 */
#include "platform/desktop/desktop.h"

#include <strings.h>

#include "platform/desktop/desktop_internal.h"

namespace {

struct DesktopName {
  const char* name;
  Desktop desktop;
};

// What --desktop takes.
constexpr DesktopName USER_NAMES[] = {
    {"gnome", Desktop::Gnome}, {"cinnamon", Desktop::Cinnamon}, {"mate", Desktop::Mate},
    {"kde", Desktop::Plasma},  {"xfce", Desktop::Xfce},         {"sway", Desktop::Sway},
    {"x11", Desktop::X11},
};

// What sessions put in XDG_CURRENT_DESKTOP. Ubuntu's, Budgie's and Unity's
// shells keep their background in GNOME's schema.
constexpr DesktopName SESSION_NAMES[] = {
    {"GNOME", Desktop::Gnome},       {"GNOME-Classic", Desktop::Gnome}, {"GNOME-Flashback", Desktop::Gnome},
    {"ubuntu", Desktop::Gnome},      {"Budgie", Desktop::Gnome},        {"Unity", Desktop::Gnome},
    {"X-Cinnamon", Desktop::Cinnamon}, {"Cinnamon", Desktop::Cinnamon}, {"MATE", Desktop::Mate},
    {"KDE", Desktop::Plasma},        {"XFCE", Desktop::Xfce},           {"sway", Desktop::Sway},
};

// `name` may be a slice of a longer list with no terminator after it, so its length bounds the
// comparison. Equal lengths are required first: without that, "GNOME" would also match the first
// five characters of "GNOME-Classic". An empty name matches no entry, and `*desktop` is written
// only on a match.
template <size_t N>
bool Lookup(const DesktopName (&table)[N], std::string_view name, Desktop* desktop) {
  for (const DesktopName& entry : table) {
    if (name.size() == std::char_traits<char>::length(entry.name) &&
        strncasecmp(name.data(), entry.name, name.size()) == 0) {
      *desktop = entry.desktop;
      return true;
    }
  }
  return false;
}

}  // namespace

bool DesktopByName(std::string_view name, Desktop* desktop) { return Lookup(USER_NAMES, name, desktop); }

bool SessionDesktop(const SessionEnvironment& session, Desktop* desktop, std::string* error) {
  std::string_view rest = session.currentDesktop != nullptr ? session.currentDesktop : "";
  // With "Foo:KDE", "Foo" is unknown, `rest` becomes "KDE", and the next round finds no colon, so
  // `substr` takes the whole remainder and gives Plasma. Empty pieces match nothing and are passed
  // over.
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    if (Lookup(SESSION_NAMES, rest.substr(0, colon), desktop)) return true;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  const bool wayland = (session.sessionType != nullptr && strcasecmp(session.sessionType, "wayland") == 0) ||
                       (session.waylandDisplay != nullptr && session.waylandDisplay[0] != '\0');
  // Reached only when no listed name was known, so a set SWAYSOCK never overrides
  // XDG_CURRENT_DESKTOP.
  if (wayland && session.swaySocket != nullptr && session.swaySocket[0] != '\0') {
    *desktop = Desktop::Sway;
    return true;
  }
  if (wayland) {
    const std::string named = session.currentDesktop != nullptr && session.currentDesktop[0] != '\0'
                                  ? std::string("XDG_CURRENT_DESKTOP=") + session.currentDesktop
                                  : "XDG_CURRENT_DESKTOP is not set";
    *error = NoBackgroundToSet("cannot set the background of this Wayland session (" + named + ")");
    return false;
  }
  *desktop = Desktop::X11;
  return true;
}

// `why` comes without a final full stop, since the text added here begins with one.
std::string NoBackgroundToSet(const std::string& why) {
  return why +
         ". Supported: GNOME (also Ubuntu, Budgie, Unity), Cinnamon, MATE, KDE Plasma and XFCE, on X11 or "
         "Wayland; sway; the root window of any other X11 session, unless a desktop window covers it. "
         "--desktop gnome|cinnamon|mate|kde|xfce|sway|x11 names one (x11: the root window even so); "
         "--out FILE.png only writes the picture.";
}

bool DesktopPictureSize(Desktop desktop, int* width, int* height, double* scale, std::string* error) {
  if (desktop == Desktop::Sway) return WaylandPictureSize(width, height, scale, error);
  return XPictureSize(desktop, width, height, scale, error);
}

bool SetDesktopPicture(Desktop desktop, bool userNamed, const std::string& path, const std::vector<unsigned char>& rgba,
                       int width, int height, std::string* error) {
  switch (desktop) {
    case Desktop::Plasma:
      return SetPlasmaPicture(path, error);
    case Desktop::Xfce:
      return SetXfcePicture(path, error);
    case Desktop::Sway:
      return SetSwayPicture(path, error);
    case Desktop::X11:
      // The flag is inverted: true asks for the check for a covering desktop window.
      return SetRootPicture(rgba, width, height, !userNamed, error);
    // Gnome, Cinnamon and Mate land here, as would any enumerator added without its own case.
    default:
      return SetGSettingsPicture(desktop, path, error);
  }
}
