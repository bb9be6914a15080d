#!/usr/bin/python3
"""velmora-idle on GNOME's compositor: a headless mutter on a private session
bus, which offers no Wayland idle protocol and tells idleness through its
idle monitor (org.gnome.Mutter.IdleMonitor); keys come through its remote
desktop interface, as a remote user's would.

- velmora-idle --after 5s starts the screen saver (the real Velmora.scr, full
  screen on mutter, by way of a logging command) no sooner than 5 s after
  the last key; a key ends the saver, and it is started again after the
  next 5 s; SIGTERM ends velmora-idle with the saver it started.
- While an application holds GNOME's session back from idleness (a stand-in
  for gnome-session's org.gnome.SessionManager answers IsInhibited), the
  saver is not started; once nothing does, it is.

Usage: idle_gnome_e2e.py VELMORA_IDLE VELMORA_SCR
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_desktop import Children, Failure, check, read_line_from, wait_for
from gi.repository import Gio, GLib  # noqa: E402  (e2e_desktop chose its version)

IDLE_SECONDS = 5
KEY_A = 0x61
SESSION_MANAGER_XML = """<node><interface name="org.gnome.SessionManager">
  <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
</interface></node>"""


def run_session_manager(inhibited_flag, calls_log, ready_fd):
    """The stand-in for gnome-session: IsInhibited answers whether the flag
    file is there, and each call is written down. Says "ready" on `ready_fd`
    once it owns its name."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    info = Gio.DBusNodeInfo.new_for_xml(SESSION_MANAGER_XML).interfaces[0]

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        with open(calls_log, "a") as log:
            log.write(f"{parameters.unpack()[0]}\n")
        invocation.return_value(GLib.Variant("(b)", (os.path.exists(inhibited_flag),)))
    bus.register_object("/org/gnome/SessionManager", info, on_call, None, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", ("org.gnome.SessionManager", 0)), None, 0, -1, None)
    with os.fdopen(int(ready_fd), "w") as ready:
        ready.write("ready\n")
    GLib.MainLoop().run()


class Run:
    def __init__(self, velmora_idle, velmora_scr):
        self.velmora_idle = velmora_idle
        self.velmora_scr = velmora_scr
        self.folder = tempfile.mkdtemp(prefix="velmora-gnome-idle-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.children = Children()
        self.environment = {"PATH": "/usr/bin:/bin", "HOME": self.folder, "XDG_RUNTIME_DIR": self.runtime,
                            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"), "LANG": "C.UTF-8"}
        # The sanitizer build's suppressions of the system libraries' leaks.
        for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]

    def start_session(self):
        address = read_line_from(self.children, ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
                                 env=self.environment, stderr=subprocess.DEVNULL)
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = address
        self.mutter_log = open(os.path.join(self.folder, "mutter.log"), "w")
        self.children.start(["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x720"],
                            env=self.environment, stdout=self.mutter_log, stderr=subprocess.STDOUT)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)

        def owned(name):
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "NameHasOwner", GLib.Variant("(s)", (name,)), None, 0, -1, None)
            return reply.unpack()[0]
        wait_for("mutter's idle monitor and remote desktop",
                 lambda: owned("org.gnome.Mutter.IdleMonitor") and owned("org.gnome.Mutter.RemoteDesktop"))
        socket = wait_for("mutter's Wayland socket",
                          lambda: next((n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                                        and not n.endswith(".lock")), None))
        self.environment["WAYLAND_DISPLAY"] = socket
        self.remote = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                "CreateSession").unpack()[0]
        self.call("org.gnome.Mutter.RemoteDesktop.Session", self.remote, "Start", name="org.gnome.Mutter.RemoteDesktop")

    def call(self, interface, path, method, parameters=None, name=None):
        return self.bus.call_sync(name or interface, path, interface, method, parameters, None, 0, -1, None)

    def press_key(self):
        for pressed in (True, False):
            self.call("org.gnome.Mutter.RemoteDesktop.Session", self.remote, "NotifyKeyboardKeysym",
                      GLib.Variant("(ub)", (KEY_A, pressed)), name="org.gnome.Mutter.RemoteDesktop")
        return time.monotonic()

    def start_idle(self, name, command):
        err = open(os.path.join(self.folder, f"{name}.err"), "w")
        return self.children.start([self.velmora_idle, "--after", f"{IDLE_SECONDS}s", "--command", command],
                                   env=self.environment, stderr=err)

    def said(self, name):
        return open(os.path.join(self.folder, f"{name}.err")).read()

    # ------------------------------------------------------------ the saver, twice

    def check_saver_comes_and_goes(self):
        log = os.path.join(self.folder, "saver.log")
        saver_err = os.path.join(self.folder, "saver.err")
        command = (f"echo start >> {shlex.quote(log)}; {shlex.quote(self.velmora_scr)} --fullscreen "
                   f"2>> {shlex.quote(saver_err)}; echo end $? >> {shlex.quote(log)}")
        last_key = self.press_key()
        idle = self.start_idle("saver", command)
        lines = lambda: open(log).read().split() if os.path.exists(log) else []

        wait_for("the saver's start", lambda: "start" in lines())
        waited = time.monotonic() - last_key
        check(waited >= IDLE_SECONDS, f"the saver started {waited:.1f} s after the last key")
        check("(heard through org.gnome.Mutter.IdleMonitor)" in self.said("saver"),
              f"velmora-idle did not say it listens to GNOME's idle monitor: {self.said('saver')!r}")

        # Its surface takes the keyboard once it is up; until then a key is
        # only input for the idle monitor.
        def ended_by_key():
            self.last_key = self.press_key()
            time.sleep(1)
            return "end" in lines()
        wait_for("a key to end the saver", ended_by_key)
        check(lines()[:3] == ["start", "end", "0"], f"the saver did not end as asked: {lines()} "
              f"{open(saver_err).read() if os.path.exists(saver_err) else ''}")

        wait_for("the saver's second start", lambda: lines().count("start") == 2)
        waited = time.monotonic() - self.last_key
        check(waited >= IDLE_SECONDS - 1, f"the saver started again {waited:.1f} s after the last key")
        saver_processes = descendants(idle.pid)
        check(saver_processes, "the second saver is not running")
        idle.send_signal(signal.SIGTERM)
        check(idle.wait(timeout=30) == 0, f"velmora-idle did not end as asked: {self.said('saver')!r}")
        wait_for("the saver to end with velmora-idle", lambda: not any(alive(p) for p in saver_processes))

    # ------------------------------------------------------------ held back from idleness

    def check_inhibited_session_waits(self):
        flag = os.path.join(self.folder, "inhibited")
        calls = os.path.join(self.folder, "inhibitor-calls")
        open(flag, "w").close()
        read_line_from(self.children, [sys.executable, __file__, "--session-manager", flag, calls, "{fd}"],
                       env=self.environment)
        log = os.path.join(self.folder, "inhibited.log")
        self.press_key()
        idle = self.start_idle("inhibited", f"echo start >> {shlex.quote(log)}")
        asked = lambda: open(calls).read().split() if os.path.exists(calls) else []
        wait_for("velmora-idle to ask the session manager", asked)
        check(asked() == ["8"], f"the session manager was asked {asked()}, not for idleness (8)")
        time.sleep(1)
        check(not os.path.exists(log), "the saver started while the session was held back from idleness")

        os.remove(flag)
        self.press_key()
        wait_for("the saver once nothing holds idleness back", lambda: os.path.exists(log))
        idle.send_signal(signal.SIGTERM)
        check(idle.wait(timeout=30) == 0, f"velmora-idle did not end as asked: {self.said('inhibited')!r}")

    def run(self):
        self.start_session()
        self.check_saver_comes_and_goes()
        self.check_inhibited_session_waits()

    def cleanup(self):
        self.children.stop_all()
        shutil.rmtree(self.folder, ignore_errors=True)


def descendants(pid):
    """The processes below `pid`, from the kernel's lists of children."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            children = open(f"/proc/{pid}/task/{task}/children").read().split()
        except FileNotFoundError:
            continue
        for child in map(int, children):
            found += [child] + descendants(child)
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--session-manager":
        run_session_manager(*sys.argv[2:])
        return 0
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    run = Run(sys.argv[1], sys.argv[2])
    try:
        run.run()
        print("velmora-idle on GNOME's idle monitor: saver after the idle time, ended by a key, again; "
              "held back while the session is inhibited")
        return 0
    except (Failure, GLib.Error, subprocess.TimeoutExpired) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        for name in ("mutter.log", "saver.err", "saver.log", "inhibited.err"):
            path = os.path.join(run.folder, name)
            if os.path.exists(path):
                print(f"--- {name} ---\n{open(path, errors='replace').read()}", file=sys.stderr)
        return 1
    finally:
        run.cleanup()


if __name__ == "__main__":
    sys.exit(main())
