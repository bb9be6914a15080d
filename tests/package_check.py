#!/usr/bin/python3
"""The Debian package as its users and the distribution's tools see it.

Checks the package's files and control fields; its descriptor for
xscreensaver against xscreensaver's format and against the screen saver it
ships (every switch the descriptor can pass is run by the packaged saver on
a private Xvfb, which must take it and draw a textured globe from the
packaged data; an unknown switch must be refused, to show the run can tell);
the configuration mode, which the saver leaves to the dialog's program
beside it (the saver itself needs no GTK, the program's dialog must stay
open on the Xvfb); the desktop entry and the AppStream metadata with the distribution's
validators; and lintian's verdict: no error, and every warning explained in
the README's packaging section. A screenshot of the packaged saver is kept in
build/test-artifacts/.

Usage: package_check.py PACKAGE.deb
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARTIFACTS = os.path.join(ROOT, "build", "test-artifacts")
SAVER = "usr/libexec/xscreensaver/velmora"
CONFIG_PROGRAM = "usr/libexec/xscreensaver/velmora-config"
DESCRIPTOR = "usr/share/xscreensaver/config/velmora.xml"
DESKTOP_ENTRY = "usr/share/applications/org.quorvane.velmora.desktop"
METAINFO = "usr/share/metainfo/org.quorvane.velmora.metainfo.xml"
# For a user to copy into ~/.config/autostart/.
IDLE_ENTRY = "usr/share/velmora/velmora-idle.desktop"
EXPECTED_FILES = [
    SAVER, CONFIG_PROGRAM, DESCRIPTOR, DESKTOP_ENTRY, METAINFO,
    "usr/bin/velmora-sky", "usr/bin/velmora-snapshot", "usr/bin/velmora-wallpaper", "usr/bin/velmora-idle",
    "usr/share/velmora/earth.bmp", "usr/share/velmora/earth_small.bmp",
    "usr/share/velmora/clouds.bmp", "usr/share/velmora/clouds_small.bmp",
    "usr/share/velmora/night.bmp", "usr/share/velmora/night_small.bmp",
    "usr/share/velmora/town_en", "usr/share/velmora/town_ru",
    "usr/share/man/man6/velmora.6.gz", "usr/share/man/man1/velmora-sky.1.gz",
    "usr/share/man/man1/velmora-snapshot.1.gz", "usr/share/man/man1/velmora-wallpaper.1.gz",
    "usr/share/man/man1/velmora-idle.1.gz", IDLE_ENTRY,
    "usr/share/icons/hicolor/32x32/apps/org.quorvane.velmora.png",
    "usr/share/doc/velmora/copyright", "usr/share/doc/velmora/changelog.gz",
    "usr/lib/systemd/user/velmora-wallpaper.service", "usr/lib/systemd/user/velmora-wallpaper.timer",
]
# How long the saver must keep running with a switch to count as taking it.
RUN_SECONDS = 3


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, **options):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **options)


def check_files_and_fields(package):
    listing = run(["dpkg-deb", "-c", package])
    check(listing.returncode == 0, f"dpkg-deb cannot list the package: {listing.stderr}")
    files = {re.sub(r"^\./", "", line.split()[-1]) for line in listing.stdout.splitlines() if line}
    for path in EXPECTED_FILES:
        check(path in files, f"the package lacks {path}")
    outside = [path for path in files if path and not path.startswith("usr")]
    check(not outside, f"files outside /usr: {outside}")

    fields = run(["dpkg-deb", "-f", package]).stdout
    depends = re.search(r"^Depends: (.*)$", fields, re.M)
    check(depends is not None, "no Depends field")
    for needed in ("libc6", "libglx0", "libopengl0", "libegl1", "libgtk-3-0", "libwayland-client0", "libwayland-egl1",
                   "libxkbcommon0", "fonts-liberation2"):
        check(re.search(rf"\b{needed}\b", depends.group(1)), f"Depends lacks {needed}: {depends.group(1)}")
    version = re.search(r"^Version: (.*)$", fields, re.M).group(1)
    check(os.path.basename(package).startswith(f"velmora_{version}_"), f"the file name does not carry {version}")


def descriptor_switches(descriptor):
    """The descriptor checked against xscreensaver's format; returns every
    switch it can pass to the saver."""
    tree = ElementTree.parse(descriptor)
    saver = tree.getroot()
    check(saver.tag == "screensaver", f"the root element is {saver.tag}")
    check(saver.get("name") == os.path.basename(SAVER), "the descriptor's name is not the program's")
    check(saver.get("_label"), "no _label")
    check(saver.get("gl") == "yes", "not marked as a GL screen saver")
    commands = [c.get("arg") for c in saver.findall("command")]
    check(commands == ["--root"], f"the command's arguments are {commands}")
    description = saver.find("_description")
    check(description is not None and len(description.text.split()) > 20, "no description worth the name")
    switches = []
    for option in saver.iter():
        if option.tag in ("boolean", "option"):
            check(option.get("id") and option.get("_label"), f"a {option.tag} without id or _label")
            for key in ("arg-set", "arg-unset"):
                if option.get(key):
                    switches.append(option.get(key))
        elif option.tag == "number":
            check("%" in (option.get("arg") or ""), "a number without % in its arg")
            switches.append(option.get("arg").replace("%", option.get("default")))
    check(len(switches) >= 4, f"fewer switches than display switches: {switches}")
    return switches


def start_xvfb(log):
    reader, writer = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(writer,), stdout=log, stderr=log)
    os.close(writer)
    # The number and its line feed may come in two writes; a reader gone
    # before the second makes the server give up.
    line = b""
    deadline = time.monotonic() + 30
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([reader], [], [], 1)
        chunk = os.read(reader, 64) if ready else b""
        if ready and not chunk:
            break
        line += chunk
    os.close(reader)
    number = line.decode().strip()
    check(number, "Xvfb did not start")
    return server, ":" + number


def check_switches(tree, switches, scratch):
    log = open(os.path.join(scratch, "xvfb.log"), "wb")
    server, display = start_xvfb(log)
    try:
        environment = dict(os.environ, DISPLAY=display, HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                           XDG_DATA_HOME=os.path.join(scratch, "data"),
                           XDG_DATA_DIRS=os.path.join(tree, "usr", "share"), TZ="UTC")
        saver = os.path.join(tree, SAVER)
        for switch in switches + ["--no-such-switch"]:
            process = subprocess.Popen([saver, "--root"] + switch.split(), env=environment,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                status = process.wait(timeout=RUN_SECONDS)
            except subprocess.TimeoutExpired:
                status = None
            if switch == "--no-such-switch":
                check(status == 2, f"the saver took an unknown switch (status {status})")
                continue
            if status is not None:
                raise Failure(f"the saver ended with status {status} on {switch}: {process.stderr.read()}")
            if switch == switches[0]:
                take_screenshot(display, os.path.join(ARTIFACTS, "package_saver_root.png"))
            process.send_signal(signal.SIGTERM)
            check(process.wait(timeout=10) == 0, f"the saver did not end cleanly on SIGTERM with {switch}")
            err = process.stderr.read()
            check("texture" not in err, f"the packaged saver did not find its textures: {err}")
        check_configuration_mode(tree, environment)
    finally:
        server.terminate()
        server.wait(timeout=10)


def check_configuration_mode(tree, environment):
    needed = run(["readelf", "-d", os.path.join(tree, SAVER)]).stdout
    check("(NEEDED)" in needed, f"readelf shows no needed library: {needed}")
    check("libgtk" not in needed and "libgdk" not in needed, f"the saver needs GTK: {needed}")
    process = subprocess.Popen([os.path.join(tree, SAVER), "--config"], env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        status = process.wait(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        status = None
    if status is not None:
        raise Failure(f"the configuration dialog ended with status {status}: {process.stderr.read()}")
    running = os.readlink(f"/proc/{process.pid}/exe")
    process.terminate()
    process.wait(timeout=10)
    check(running == os.path.join(tree, CONFIG_PROGRAM), f"the configuration mode runs {running}")


def take_screenshot(display, path):
    """The root window, kept to be looked at; its middle must be the globe,
    neither the sky's blue nor the white of a globe without texture."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    screen = Gdk.Display.open(display).get_default_screen()
    root = screen.get_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    picture.savev(path, "png", [], [])
    pixels = picture.get_pixels()
    stride, channels = picture.get_rowstride(), picture.get_n_channels()
    colours = set()
    for dy in range(-40, 41, 10):
        for dx in range(-40, 41, 10):
            at = (root.get_height() // 2 + dy) * stride + (root.get_width() // 2 + dx) * channels
            colours.add(tuple(pixels[at:at + 3]))
    check(len(colours) > 5, f"the middle of the picture is flat ({colours}); see {path}")
    check((255, 255, 255) not in colours, f"the globe is white: no texture; see {path}")


def check_validators(tree):
    desktop = os.path.join(tree, DESKTOP_ENTRY)
    result = run(["desktop-file-validate", desktop])
    check(result.returncode == 0 and not result.stdout.strip(), f"desktop-file-validate: {result.stdout}")
    executable = re.search(r"^Exec=(\S+)", open(desktop).read(), re.M).group(1)
    check(executable == "/" + SAVER, f"the menu entry runs {executable}")
    idle_entry = os.path.join(tree, IDLE_ENTRY)
    result = run(["desktop-file-validate", idle_entry])
    check(result.returncode == 0 and not result.stdout.strip(), f"desktop-file-validate: {result.stdout}")
    exec_line = re.search(r"^Exec=(.*)$", open(idle_entry).read(), re.M).group(1)
    check(exec_line == "/usr/bin/velmora-idle --after 10", f"the autostart entry runs {exec_line!r}")
    result = run(["appstreamcli", "validate", "--no-net", os.path.join(tree, METAINFO)])
    check(result.returncode == 0, f"appstreamcli validate: {result.stdout}{result.stderr}")


def check_idle_finds_the_packaged_saver(tree):
    """velmora-idle from /usr/bin has no screen saver beside it: it names the
    packaged one, which it starts (on a machine without the package it is not
    there to start)."""
    if os.path.exists("/" + SAVER):
        return
    environment = dict(os.environ, WAYLAND_DISPLAY="", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    result = run([os.path.join(tree, "usr/bin/velmora-idle")], env=environment)
    check(result.returncode == 1 and f"nor /{SAVER}" in result.stderr,
          f"velmora-idle does not look for the packaged screen saver: {result.stderr}")


def check_lintian(package):
    result = run(["lintian", "--no-tag-display-limit", package])
    tags = re.findall(r"^([EW]): velmora[^:]*: (\S+)", result.stdout, re.M)
    errors = sorted({tag for kind, tag in tags if kind == "E"})
    check(not errors, f"lintian reports errors: {errors}\n{result.stdout}")
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    heading = "## The Debian package"
    packaging = readme.split(heading, 1)[1].split("\n## ", 1)[0] if heading in readme else ""
    unexplained = sorted({tag for kind, tag in tags if kind == "W" and f"`{tag}`" not in packaging})
    check(not unexplained, f"lintian warnings the README's packaging section does not explain: {unexplained}")
    print(f"lintian: no errors; warnings, each explained: {sorted({t for k, t in tags if k == 'W'}) or 'none'}")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    package = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="velmora-package-")
    try:
        check_files_and_fields(package)
        tree = os.path.join(scratch, "tree")
        check(run(["dpkg-deb", "-x", package, tree]).returncode == 0, "dpkg-deb cannot unpack the package")
        switches = descriptor_switches(os.path.join(tree, DESCRIPTOR))
        check_switches(tree, switches, scratch)
        check_validators(tree)
        check_idle_finds_the_packaged_saver(tree)
        check_lintian(package)
        print(f"{package}: files, descriptor ({len(switches)} switches), validators and lintian as expected")
        return 0
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
