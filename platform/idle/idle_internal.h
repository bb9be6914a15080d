// The sources behind idle_watch.h, each on its own connection.
#pragma once

#include <string>

#include "platform/idle/idle_watch.h"

// The compositor's: ext-idle-notify-v1, else org_kde_kwin_idle.
struct WaylandIdle;
// False, with *why, when there is no compositor to connect to or it offers
// neither protocol.
bool OpenWaylandIdle(unsigned milliseconds, WaylandIdle** idle, IdleSource* source, std::string* why);
IdleWait WaitForWaylandIdle(WaylandIdle* idle, int stopDescriptor, std::string* error);
void CloseWaylandIdle(WaylandIdle* idle);

// GNOME's idle monitor on the session bus.
struct GnomeIdle;
bool OpenGnomeIdle(unsigned milliseconds, GnomeIdle** idle, std::string* why);
IdleWait WaitForGnomeIdle(GnomeIdle* idle, int stopDescriptor, std::string* error);
void CloseGnomeIdle(GnomeIdle* idle);
