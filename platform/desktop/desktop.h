// The desktop's background: which desktop the session runs, the size of the
// picture it shows, and making a picture file its background, each desktop
// through its own interface (GSettings, Plasma's or Xfconf's D-Bus service,
// sway's IPC socket, or the X root window's pixmap).
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class Desktop {
  Gnome,     // GNOME, Ubuntu, Budgie, Unity: org.gnome.desktop.background
  Cinnamon,  // org.cinnamon.desktop.background
  Mate,      // org.mate.background
  Plasma,    // KDE Plasma's shell over D-Bus
  Xfce,      // xfconf over D-Bus
  Sway,      // sway's outputs, through its IPC socket
  X11,       // any other X session: the root window's pixmap, where no desktop window covers it
};

// The desktop a user names: gnome, cinnamon, mate, kde, xfce, sway or x11,
// in any case. False for any other name.
bool DesktopByName(std::string_view name, Desktop* desktop);

// What a session's environment says of it, each value as getenv gives it
// (null when unset).
struct SessionEnvironment {
  const char* currentDesktop;  // XDG_CURRENT_DESKTOP
  const char* sessionType;     // XDG_SESSION_TYPE
  const char* waylandDisplay;  // WAYLAND_DISPLAY
  const char* swaySocket = nullptr;  // SWAYSOCK
};

// The desktop of the session. XDG_CURRENT_DESKTOP is a colon-separated list
// with the most specific name first, in any case: the first name known
// decides, on X11 or Wayland alike, since those desktops take the picture
// through their own services on both. None known: X11 on an X session, whose
// root window may show it. On a Wayland session (XDG_SESSION_TYPE wayland,
// or WAYLAND_DISPLAY set) sway when SWAYSOCK names its socket (sway started
// from a console sets nothing else); otherwise there is no root window to be
// seen and no common way to set a compositor's background: false, with
// *error set to one line naming the desktops that can be set, and *desktop
// left alone.
bool SessionDesktop(const SessionEnvironment& session, Desktop* desktop, std::string* error);

// The size a picture wants to fill the desktop of the X display DISPLAY
// names: the whole root window for X11, whose pixmap covers it; the primary
// monitor for the others, which fit a picture to each monitor. And the scale
// that desktop draws at (Xft.dpi, else GDK_SCALE), which the picture's text
// should follow. For sway, from the compositor WAYLAND_DISPLAY names: its
// largest output's size in pixels and that output's scale. False, with
// *error set, when the display cannot be opened.
bool DesktopPictureSize(Desktop desktop, int* width, int* height, double* scale, std::string* error);

// The scale of a session without an X display to ask: GDK_SCALE's, else 1.
double DesktopScaleWithoutDisplay();

// Makes the PNG at `path` (absolute) the desktop's background. X11 puts
// `rgba` (top-down RGBA8 rows of width x height, the file's pixels) into the
// root window's pixmap; the others hand the desktop the file. False, with
// *error set to one line saying what is missing, when the desktop's
// interface is not there or refuses.
//
// A root window that a desktop's own window covers (a file manager's desktop
// with its icons) would take the picture unseen: X11 then fails, naming the
// desktops that can be set, unless `userNamed`, when the user named the
// desktop and is served as named.
bool SetDesktopPicture(Desktop desktop, bool userNamed, const std::string& path, const std::vector<unsigned char>& rgba,
                       int width, int height, std::string* error);
