// The user's idleness in the session, for starting the screen saver after a
// while without input. Heard from the Wayland compositor (ext-idle-notify-v1,
// else KDE's org_kde_kwin_idle), else from GNOME's idle monitor on the
// session bus (org.gnome.Mutter.IdleMonitor, which GNOME offers on X11 as on
// Wayland). Each tells once per stretch of idleness, when it has lasted the
// time asked for. Watching only listens: nothing here locks the screen or
// holds back the desktop's own blanking and locking. The compositor's
// sources count what holds idleness back (a video playing) as the desktop
// does; on GNOME the session manager's inhibitors of idleness are asked too.
#pragma once

#include <string>

enum class IdleSource { ExtIdleNotify, KdeIdle, GnomeIdleMonitor };

// The protocol's or the D-Bus interface's own name, for messages.
const char* IdleSourceName(IdleSource source);

struct IdleWatch;

// Watches for `milliseconds` (at least 1) of idleness through the first
// source the session offers, in the order above. Null when none is, with
// *error one line saying what each of them lacked.
IdleWatch* OpenIdleWatch(unsigned milliseconds, std::string* error);

IdleSource WatchedSource(const IdleWatch* watch);

enum class IdleWait {
  Idle,     // the user has been idle for the time asked for
  Stopped,  // stopDescriptor became readable
  Lost,     // the source went away (the session ends); *error says so
};

// Waits for the next stretch of idleness to last the time asked for. A
// stretch that began before the call counts from its start.
IdleWait WaitForIdle(IdleWatch* watch, int stopDescriptor, std::string* error);

void CloseIdleWatch(IdleWatch* watch);
