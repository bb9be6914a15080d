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
    {"kde", Desktop::Plasma},  {"xfce", Desktop::Xfce},         {"x11", Desktop::X11},
};

// What sessions put in XDG_CURRENT_DESKTOP. Ubuntu's, Budgie's and Unity's
// shells keep their background in GNOME's schema.
constexpr DesktopName SESSION_NAMES[] = {
    {"GNOME", Desktop::Gnome},       {"GNOME-Classic", Desktop::Gnome}, {"GNOME-Flashback", Desktop::Gnome},
    {"ubuntu", Desktop::Gnome},      {"Budgie", Desktop::Gnome},        {"Unity", Desktop::Gnome},
    {"X-Cinnamon", Desktop::Cinnamon}, {"Cinnamon", Desktop::Cinnamon}, {"MATE", Desktop::Mate},
    {"KDE", Desktop::Plasma},        {"XFCE", Desktop::Xfce},
};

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

Desktop SessionDesktop(const char* currentDesktop) {
  std::string_view rest = currentDesktop != nullptr ? currentDesktop : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    Desktop desktop;
    if (Lookup(SESSION_NAMES, rest.substr(0, colon), &desktop)) return desktop;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return Desktop::X11;
}

bool SetDesktopPicture(Desktop desktop, const std::string& path, const std::vector<unsigned char>& rgba, int width,
                       int height, std::string* error) {
  switch (desktop) {
    case Desktop::Plasma:
      return SetPlasmaPicture(path, error);
    case Desktop::Xfce:
      return SetXfcePicture(path, error);
    case Desktop::X11:
      return SetRootPicture(rgba, width, height, error);
    default:
      return SetGSettingsPicture(desktop, path, error);
  }
}
