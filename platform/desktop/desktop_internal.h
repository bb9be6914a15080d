// Each desktop's way of taking a picture, behind SetDesktopPicture.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

// GNOME, Cinnamon and MATE: their background schema's keys in GSettings.
bool SetGSettingsPicture(Desktop desktop, const std::string& path, std::string* error);

// Plasma: a script for its shell setting every desktop's wallpaper image.
bool SetPlasmaPicture(const std::string& path, std::string* error);

// XFCE: every last-image property of the xfce4-desktop channel in xfconf.
bool SetXfcePicture(const std::string& path, std::string* error);

// sway: every output's background through its IPC socket (SWAYSOCK), as
// `output * bg FILE fill` does.
bool SetSwayPicture(const std::string& path, std::string* error);

// The largest of the Wayland compositor's outputs, in pixels, and its scale.
bool WaylandPictureSize(int* width, int* height, double* scale, std::string* error);

// The picture's size and scale from the X display (DesktopPictureSize).
bool XPictureSize(Desktop desktop, int* width, int* height, double* scale, std::string* error);

// Any X session: a pixmap of the picture as the root window's background.
// When `onlyWhereSeen`, a root that desktop windows cover is left alone and
// the call fails.
bool SetRootPicture(const std::vector<unsigned char>& rgba, int width, int height, bool onlyWhereSeen,
                    std::string* error);

// The message for a session whose background cannot be set: `why`, then the
// desktops that can be set and the options that choose one.
std::string NoBackgroundToSet(const std::string& why);
