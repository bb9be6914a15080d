"""A desktop of its own for the scripts that play a user through our real
GTK dialogs: a private Xvfb and a private session bus, so that GTK's
accessibility bridge is live and the dialogs can be found and driven over the
accessibility bus by the accessible ids their controls carry. Every wait has a
deadline, every child is ended by its id however the run ends, and a watchdog
ends a run that hangs.

Needs Debian's own Python (/usr/bin/python3) with gi, Atspi 2.0 and Gdk 3.0.
"""

import inspect
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Atspi, GLib  # noqa: E402

# How long any one wait may take before it counts as a hang. Generous: the
# machine may be loaded or the program built with sanitizers; it only tells a
# hang from slowness.
WAIT_SECONDS = 60
# A whole run, unless the script says otherwise; past it every child is
# killed, which also ends any accessibility call still waiting for a program.
RUN_SECONDS = 480

# The buttons of a message box carry the answer they give as accessible id.
ANSWER_OK = "1"
ANSWER_CANCEL = "2"
ANSWER_YES = "6"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def has_cyrillic(text):
    return any("\u0400" <= c <= "\u04ff" for c in text)


# ---------------------------------------------------------------- the settings file

SETTINGS_SECTION = "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]"


def settings_path(config_home):
    return os.path.join(config_home, "velmora", "registry.reg")


def read_settings(path):
    """The values of the settings key: bytes for binary values, str for
    strings, whose characters are the file's bytes (Latin-1), so that a path
    compares byte for byte."""
    try:
        text = open(path, "rb").read().decode("latin-1")
    except FileNotFoundError:
        return {}
    text = text.replace("\r\n", "\n").replace("\\\n", "")
    values = {}
    inside = False
    for line in text.split("\n"):
        if line.startswith("["):
            inside = line.strip() == SETTINGS_SECTION
            continue
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if not inside or match is None:
            continue
        name, value = match.group(1), match.group(2).strip()
        if value.startswith("hex:"):
            digits = value[4:].replace(" ", "")
            values[name] = bytes(int(b, 16) for b in digits.split(",") if b)
        elif value.startswith('"'):
            values[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
    return values


# ---------------------------------------------------------------- waiting and children


def wait_for(what, condition):
    """Polls `condition` until it returns a true value, which it returns; an
    accessibility call that fails meanwhile (the program busy, an object gone
    while the dialog rebuilt it) counts as not yet."""
    deadline = time.monotonic() + WAIT_SECONDS
    last_error = None
    while True:
        try:
            result = condition()
            if result:
                return result
        except (GLib.Error, Failure) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error is not None else ""
            raise Failure(f"gave up after {WAIT_SECONDS} s waiting for {what}{detail}")
        time.sleep(0.05)


class Children:
    """The processes a run starts, ended by their ids however it ends."""

    def __init__(self):
        self.processes = []

    def start(self, args, **options):
        process = subprocess.Popen(args, **options)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            if process.poll() is not None:
                continue
            try:
                # The session bus starts the accessibility bus and registry
                # in its own process group; they go with it.
                if process.pid == os.getpgid(process.pid):
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.terminate()
                process.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    process.kill()
                    process.wait(timeout=10)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    pass


def read_line_from(children, args, **options):
    """Starts a program that writes one line to the descriptor in its
    arguments ({fd}) and returns that line."""
    reader, writer = os.pipe()
    args = [arg.replace("{fd}", str(writer)) for arg in args]
    children.start(args, pass_fds=(writer,), **options)
    os.close(writer)
    line = b""
    deadline = time.monotonic() + WAIT_SECONDS
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([reader], [], [], 1)
        if ready:
            chunk = os.read(reader, 256)
            if not chunk:
                break
            line += chunk
    os.close(reader)
    check(line.strip(), f"{args[0]} did not say where it listens")
    return line.decode().strip()


# ---------------------------------------------------------------- the accessibility side


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def showing(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.SHOWING)


def windows_of(app):
    windows = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and showing(window):
            windows.append(window)
    return windows


def descendants(root):
    """The accessibles below `root` and itself. Tables are not entered: their
    cells carry no ids and a city list has a thousand."""
    pending = [root]
    while pending:
        accessible = pending.pop()
        yield accessible
        if accessible.get_role() == Atspi.Role.TABLE:
            continue
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                pending.append(child)


def controls_by_id(window):
    """The window's accessibles that carry an id, by id."""
    return {accessible.get_accessible_id(): accessible for accessible in descendants(window)
            if accessible.get_accessible_id()}


def texts_of(window):
    """Every label text of a window (a message box's lines)."""
    return [accessible.get_name() for accessible in descendants(window)
            if accessible.get_role() == Atspi.Role.LABEL and accessible.get_name()]


def text_of(accessible):
    return accessible.get_text(0, accessible.get_character_count())


def press(accessible):
    # The button may be gone once pressed (a box's answer closes the box), so
    # its id is asked for only when there is a failure to report.
    if not accessible.do_action(0):
        raise Failure(f"pressing {accessible.get_accessible_id()} failed")


def type_into(accessible, text):
    if not accessible.set_text_contents(text):
        raise Failure(f"typing into {accessible.get_accessible_id()} failed")


def is_message_box(window, caption):
    return window.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG) and window.get_name() == caption


# ---------------------------------------------------------------- the desktop


class Desktop:
    """Xvfb, the session bus and the program under test, one at a time."""

    def __init__(self, artifact_dir):
        self.artifact_dir = artifact_dir
        os.makedirs(artifact_dir, exist_ok=True)
        self.children = Children()
        # The servers' logs and runtime files; the programs' homes are the
        # scripts' own, so that each program can start afresh.
        self.scratch = tempfile.mkdtemp(prefix="velmora-desktop-")
        self.program = None
        self.program_log = None

    def start(self):
        log = open(os.path.join(self.scratch, "servers.log"), "wb")
        display = read_line_from(self.children, ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24",
                                                 "-nolisten", "tcp", "-noreset"], stdout=log, stderr=log)
        os.environ["DISPLAY"] = ":" + display
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            os.environ.pop(name, None)
        # The session bus starts the accessibility bus on demand, for the
        # programs' bridges and for this driver alike; it needs the display.
        bus_environment = dict(os.environ, HOME=self.scratch, XDG_RUNTIME_DIR=self.scratch)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = read_line_from(
            self.children, ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
            stdout=log, stderr=log, env=bus_environment, start_new_session=True)
        Atspi.set_timeout(20000, 30000)

    def environment(self, home, config_home, **overrides):
        """The environment of a program on this desktop, with its home and
        settings folder; anything in `overrides` added last."""
        environment = dict(os.environ)
        for name in ("NO_AT_BRIDGE", "GTK_MODULES", "LC_ALL", "LANGUAGE", "AT_SPI_BUS_ADDRESS", "XDG_DATA_HOME"):
            environment.pop(name, None)
        environment.update({"HOME": home, "XDG_CONFIG_HOME": config_home, "XDG_RUNTIME_DIR": self.scratch,
                            "LANG": "en_US.UTF-8", "GTK_THEME": "Adwaita"})
        environment.update(overrides)
        # A caret that blinks or a check mark that animates would keep the
        # screenshots from ever settling.
        gtk_settings = os.path.join(config_home, "gtk-3.0")
        os.makedirs(gtk_settings, exist_ok=True)
        with open(os.path.join(gtk_settings, "settings.ini"), "w") as out:
            out.write("[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n")
        return environment

    def launch(self, args, environment, name):
        """Starts the program under test, its output kept for the report."""
        self.program_log = os.path.join(self.scratch, name + ".log")
        self.program = self.children.start(args, env=environment, stdout=open(self.program_log, "wb"),
                                           stderr=subprocess.STDOUT)
        return self.program

    def wait_exit(self, after):
        try:
            return self.program.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end after {after}")

    def close(self):
        self.children.stop_all()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # ------------------------------------------------------------ windows

    def matching_windows(self, test):
        check(self.program.poll() is None, f"the program ended with status {self.program.returncode}")
        app = application_of(self.program.pid)
        return [window for window in windows_of(app) if test(window)] if app is not None else []

    def dialog_window(self, test, what):
        return wait_for(what, lambda: (self.matching_windows(test) or [None])[0])

    def wait_closed(self, test, what):
        wait_for(f"{what} to close", lambda: not self.matching_windows(test))

    def message_box(self, caption):
        return self.dialog_window(lambda w: is_message_box(w, caption), f"the message box {caption!r}")

    def answer_box(self, box, caption, answer_id):
        buttons = controls_by_id(box)
        check(answer_id in buttons, f"the box {caption!r} has no button {answer_id}")
        press(buttons[answer_id])
        self.wait_closed(lambda w: is_message_box(w, caption), f"the box {caption!r}")

    def screenshot(self, window, name, settle=True):
        """Saves the window's pixels, by default once two grabs in a row
        agree, so that what was just changed has been drawn; a window that
        keeps moving (a progress bar) is taken as it is. Returns the path."""
        from gi.repository import Gdk
        display = Gdk.Display.open(os.environ["DISPLAY"])
        check(display is not None, "GDK cannot open the display")
        root = display.get_default_screen().get_root_window()
        extents = window.get_extents(Atspi.CoordType.SCREEN)
        check(extents.width > 0 and extents.height > 0, f"{name}: the window has no size")
        grab = lambda: Gdk.pixbuf_get_from_window(root, extents.x, extents.y, extents.width, extents.height)
        previous = [grab()]

        def settled():
            time.sleep(0.2)
            current = grab()
            same = current.get_pixels() == previous[0].get_pixels()
            previous[0] = current
            return same
        if settle:
            wait_for(f"{name} to be drawn", settled)
        path = os.path.join(self.artifact_dir, name + ".png")
        previous[0].savev(path, "png", [], [])
        print(f"screenshot: {path} ({extents.width}x{extents.height})")
        return path

    # ------------------------------------------------------------ reporting

    def describe_windows(self):
        try:
            app = application_of(self.program.pid) if self.program is not None else None
            if app is None:
                return "  (none on the accessibility bus)"
            lines = []
            for i in range(app.get_child_count()):
                window = app.get_child_at_index(i)
                lines.append(f"  {window.get_role_name()} {window.get_name()!r}"
                             f"{' showing' if showing(window) else ''}")
            return "\n".join(lines) if lines else "  (none)"
        except GLib.Error as error:
            return f"  (cannot tell: {error})"

    def program_output(self):
        try:
            return open(self.program_log, "rb").read().decode(errors="replace")
        except (OSError, TypeError):
            return ""

    def report(self):
        """What the program was doing, for a failure."""
        if self.program is not None:
            status = self.program.poll()
            print("the program is still running" if status is None else f"the program ended with status {status}",
                  file=sys.stderr)
        print("--- the program's windows ---\n" + self.describe_windows(), file=sys.stderr)
        output = self.program_output()
        if output:
            print("--- the program's output ---\n" + output, file=sys.stderr)


def drive(usage, make_run, success, run_seconds=RUN_SECONDS):
    """The whole of a driver script, whose arguments are its own followed by
    the artifact folder: makes its run with `make_run(*arguments)`, has
    `run.run(desktop)` play its part on a fresh desktop under a watchdog and
    returns the exit status: 0 when it did, 1 with what went wrong, the
    program's state and `run.report()`'s own account on stderr otherwise.
    `run.cleanup()` ends every run."""
    if len(sys.argv) != len(inspect.signature(make_run).parameters) + 2:
        print(usage, file=sys.stderr)
        return 2
    *arguments, artifact_dir = sys.argv[1:]
    run = make_run(*arguments)
    desktop = Desktop(artifact_dir)
    expired = threading.Event()

    def on_expiry():
        expired.set()
        desktop.children.stop_all()
        # Without the program every call returns soon; should the driver
        # still be stuck, it ends here rather than outlive its children.
        time.sleep(WAIT_SECONDS)
        print(f"FAILED: stuck after {run_seconds} s", file=sys.stderr)
        os._exit(1)
    watchdog = threading.Timer(run_seconds, on_expiry)
    watchdog.daemon = True
    watchdog.start()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        desktop.start()
        run.run(desktop)
        print(success)
        return 0
    except (Failure, GLib.Error) as error:
        if expired.is_set():
            print(f"FAILED: the run took longer than {run_seconds} s", file=sys.stderr)
        print(f"FAILED: {error}", file=sys.stderr)
        if isinstance(error, GLib.Error):
            traceback.print_exc()
        desktop.report()
        run.report()
        return 1
    finally:
        watchdog.cancel()
        desktop.close()
        run.cleanup()
