// The scale an X11 desktop says it draws at: GNOME, KDE and the other
// desktops put Xft.dpi into the root window's resources (144 at 150 %, 192 at
// 200 %), and GTK alone is told through GDK_SCALE.
#pragma once

#include <X11/Xlib.h>

// Xft.dpi over 96 from `resources` (the text of the RESOURCE_MANAGER
// property, as xrdb loads it; may be null), else the integer of `gdkScale`
// (the GDK_SCALE variable; may be null), else 1. The answer is kept between 1
// and MAX_DRAWING_AREA_SCALE; a value that is not a number counts as absent.
double DesktopScaleFrom(const char* resources, const char* gdkScale);

// DesktopScaleFrom with the display's resources as they were when it was
// opened and this process's GDK_SCALE.
double ReadDesktopScale(Display* display);
