#!/usr/bin/python3
"""The screen saver as xscreensaver itself meets it, end to end.

Installs with `setup_velmora --unattended` into a fresh home, then:
- opens the real `xscreensaver-settings` on that home and checks, over the
  accessibility bus, that the entry the installer wrote is selected and its
  preview page is not the "Not Installed" one; the entry rewritten with its
  path in single quotes shows that page, so the check can tell the two apart;
- starts the real `xscreensaver` daemon as an ordinary user (the daemon
  refuses to run as root; as root this runs it as "nobody"), has it run the
  entry with `xscreensaver-command -select`, waits for the installed program
  to run under the daemon, and keeps a screenshot of what it drew.

Usage: xscreensaver_listing_e2e.py SETUP_VELMORA ARTIFACT_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_desktop import Failure, check, descendants, drive, wait_for, windows_of, application_of
from gi.repository import Atspi  # noqa: E402  (e2e_desktop chose its version)

NOBODY = 65534
NOT_INSTALLED = "Not\nInstalled"
ENTRY_NAME = "Velmora"


def entry_numbers(xscreensaver_text):
    """The 1-based number of each entry of the "programs:" resource, by the
    name in its quotes, as xscreensaver-command -select counts them."""
    body = xscreensaver_text.split("programs:", 1)[1]
    body = re.split(r"\n[A-Za-z][A-Za-z0-9]*:", body, 1)[0]
    numbers = {}
    for number, entry in enumerate((e for e in body.replace("\\\n", "").split("\\n") if e.strip()), 1):
        match = re.search(r'"([^"]*)"', entry)
        if match:
            numbers[match.group(1)] = number
    return numbers


class Run:
    def __init__(self, setup):
        self.setup = setup
        self.home = tempfile.mkdtemp(prefix="velmora-xscreensaver-")
        # The daemon runs for an ordinary user only; the home is that user's.
        self.as_user = []
        if os.geteuid() == 0:
            os.chown(self.home, NOBODY, NOBODY)
            self.as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        self.xscreensaver_file = os.path.join(self.home, ".xscreensaver")
        self.program = os.path.join(self.home, ".local", "bin", "Velmora.scr")
        self.daemon_log = os.path.join(self.home, "daemon.log")

    def user_environment(self, **extra):
        environment = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TZ": "UTC"}
        environment.update(extra)
        return environment

    def install(self):
        # The installer is copied into the home so that the user it runs as
        # can run it wherever the build tree is.
        setup = os.path.join(self.home, "setup_velmora")
        shutil.copy(self.setup, setup)
        os.chmod(setup, 0o755)
        result = subprocess.run(self.as_user + [setup, "--unattended", "--folder",
                                                os.path.join(self.home, ".local/share/Velmora 3D")],
                                env=self.user_environment(), capture_output=True, timeout=300)
        check(result.returncode == 0, f"setup_velmora failed: {result.stdout!r} {result.stderr!r}")
        os.remove(setup)

    # ------------------------------------------------------------ the settings program

    def preview_page(self, desktop):
        """The text of the preview pages' selected page in xscreensaver-settings
        opened on the home, with its screenshot kept."""
        environment = desktop.environment(self.home, os.path.join(self.home, ".config"))
        environment.pop("XDG_CONFIG_HOME")
        program = desktop.launch(["xscreensaver-settings"], environment, "xscreensaver-settings")

        def main_window():
            app = application_of(program.pid)
            windows = windows_of(app) if app is not None else []
            return next((w for w in windows if w.get_name().startswith("XScreenSaver")), None)
        window = wait_for("the settings window", main_window)

        def selected_preview_page():
            for tab in descendants(window):
                if tab.get_role() != Atspi.Role.PAGE_TAB:
                    continue
                if not tab.get_state_set().contains(Atspi.StateType.SELECTED):
                    continue
                labels = [a.get_name() for a in descendants(tab)
                          if a.get_role() == Atspi.Role.LABEL and a.get_name()]
                # The tabs of the preview's pages have no names; the dialog's
                # own tabs ("Display Modes") do.
                if not tab.get_name() and labels:
                    return labels[0]
            return None
        page = wait_for("the preview's page", selected_preview_page)
        names = [a.get_name() for a in descendants(window) if a.get_role() == Atspi.Role.LABEL]
        check(ENTRY_NAME in names, f"the selected entry is not {ENTRY_NAME}: {names}")
        return page, window

    @staticmethod
    def close_settings_program(desktop):
        desktop.program.terminate()
        desktop.program.wait(timeout=10)

    def check_settings_program(self, desktop):
        text = open(self.xscreensaver_file, encoding="utf-8").read()
        entry = next(line for line in text.splitlines() if f'"{ENTRY_NAME}"' in line)
        check(f"  {self.program} --root" in entry, f"the entry does not start with the bare path: {entry!r}")
        page, window = self.preview_page(desktop)
        desktop.screenshot(window, "xscreensaver_settings_listing", settle=False)
        check(page != NOT_INSTALLED, f"xscreensaver-settings shows {ENTRY_NAME} as not installed")
        self.close_settings_program(desktop)

        # The same entry with the path quoted: the settings program looks
        # for a file named with the quote and finds none.
        quoted = text.replace(f"  {self.program} --root", f"  '{self.program}' --root")
        with open(self.xscreensaver_file, "w", encoding="utf-8") as out:
            out.write(quoted)
        page, _ = self.preview_page(desktop)
        check(page == NOT_INSTALLED, f"with a quoted path the preview's page is {page!r}, not the missing one")
        self.close_settings_program(desktop)
        with open(self.xscreensaver_file, "w", encoding="utf-8") as out:
            out.write(text)

    # ------------------------------------------------------------ the daemon

    def saver_processes(self):
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                arguments = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            except OSError:
                continue
            if arguments[:2] == [self.program.encode(), b"--root"]:
                found.append(int(pid))
        return found

    def check_daemon(self, desktop):
        number = entry_numbers(open(self.xscreensaver_file, encoding="utf-8").read()).get(ENTRY_NAME)
        check(number is not None, "the entry is not among the daemon's programs")
        environment = self.user_environment(DISPLAY=os.environ["DISPLAY"])
        log = open(self.daemon_log, "wb")
        desktop.children.start(self.as_user + ["xscreensaver", "-no-splash", "-verbose"], env=environment,
                               stdout=log, stderr=subprocess.STDOUT)
        command = self.as_user + ["xscreensaver-command", "-select", str(number)]
        wait_for("the daemon to take a command",
                 lambda: subprocess.run(command, env=environment, capture_output=True, timeout=30).returncode == 0)
        pids = wait_for("the daemon to run the installed program", self.saver_processes)
        for pid in pids:
            check(os.stat(f"/proc/{pid}").st_uid == (NOBODY if self.as_user else os.geteuid()),
                  "the program does not run as the daemon's user")
        time.sleep(3)
        check(self.saver_processes(), "the program ended under the daemon")
        from gi.repository import Gdk
        root = Gdk.Display.open(os.environ["DISPLAY"]).get_default_screen().get_root_window()
        picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
        path = os.path.join(desktop.artifact_dir, "xscreensaver_daemon_running_velmora.png")
        picture.savev(path, "png", [], [])
        print(f"screenshot: {path}")
        subprocess.run(self.as_user + ["xscreensaver-command", "-exit"], env=environment, capture_output=True,
                       timeout=30)
        wait_for("the program to end with the daemon", lambda: not self.saver_processes())

    def run(self, desktop):
        self.install()
        self.check_settings_program(desktop)
        self.check_daemon(desktop)

    def report(self):
        try:
            print("--- the daemon's log ---\n" + open(self.daemon_log, errors="replace").read()[-4000:],
                  file=sys.stderr)
        except OSError:
            pass

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(drive(__doc__, Run, "xscreensaver lists the installed entry and its daemon runs it"))
