#!/usr/bin/python3
"""The installer as a user meets it, end to end.

Starts `setup_velmora` on a private Xvfb with a private session bus, so that
GTK's accessibility bridge is live, and plays the user through the
accessibility bus, once with an English and once with a Russian locale, each
time in a fresh home: checks that the main dialog starts in the locale's
language with the default folder, types another folder (with a space, and
Cyrillic letters in the Russian run), presses Install, watches the progress
dialog if it can be caught before the textures are converted, and confirms
the final message. The desktop-background box starts unticked; the English
run leaves it so, the Russian run ticks it. Then it checks what the
installation left: the files in the folder, the program in ~/.local/bin, the
settings, ~/.xscreensaver, and the background's systemd units only where the
box was ticked.
Once more it cancels from the main dialog, first changing its mind, and
checks that nothing was written. Screenshots of each dialog go to the
artifact folder, to be looked at.

Usage: installer_wizard_e2e.py SETUP_VELMORA DATA_DIR ARTIFACT_DIR
"""

import os
import shutil
import stat
import sys
import tempfile
import time
from dataclasses import dataclass

from e2e_desktop import (ANSWER_CANCEL, ANSWER_OK, Failure, check, controls_by_id, drive, is_message_box, press,
                         read_settings, settings_path, showing, text_of, texts_of, type_into, wait_for)
from gi.repository import Atspi, GLib  # noqa: E402  (e2e_desktop chose their versions)

INSTALL_BUTTON = "1"
CANCEL_BUTTON = "1010"
FOLDER_FIELD = "1014"
FOLDER_LABEL = "1015"
LANGUAGE_LIST = "1018"
WALLPAPER_CHECK = "1020"
IDLE_CHECK = "1021"
PROGRESS_TEXT = "1026"
PROGRESS_BAR = "1025"
MESSAGE_CAPTION = "Velmora 3D"
DEFAULT_FOLDER_NAME = "Velmora 3D"

TEXTURES = ["earth.bmp", "earth_small.bmp", "clouds.bmp", "clouds_small.bmp", "night.bmp", "night_small.bmp"]
CITY_FILES = ["town_en", "town_ru"]
WALLPAPER_PROGRAM = "velmora-wallpaper"
INSTALLED_FILES = set(TEXTURES + CITY_FILES + ["readme.txt", "readme_ru.txt", "license.txt", WALLPAPER_PROGRAM])
# The background's units, in the unit folder of the configuration home.
SERVICE_UNIT = "velmora-wallpaper.service"
TIMER_UNIT = "velmora-wallpaper.timer"
TIMER_LINK = "timers.target.wants/velmora-wallpaper.timer"
# velmora-idle beside the screen saver, and its entry in the configuration
# home's autostart folder.
IDLE_PROGRAM = "velmora-idle"
IDLE_ENTRY = "autostart/velmora-idle.desktop"
# The settings that name installed files, and the files they name.
PATH_SETTINGS = dict(zip(["textures00", "textures01", "textures02", "textures03", "textures04", "textures05",
                          "places00", "places01"],
                         TEXTURES + CITY_FILES))


@dataclass
class Language:
    code: str
    locale: str
    row: str  # in the language list
    setting: bytes  # "Language"
    title: str
    install: str
    folder_label: str
    wallpaper_label: str
    idle_label: str
    progress: tuple  # copying, converting
    complete: str
    folder: str  # typed below the home
    wallpaper: bool  # whether the run ticks the background's box
    idle: bool  # whether the run ticks the box for the start when idle


ENGLISH = Language("en", "en_US.UTF-8", "English", b"\x00\x00\x00\x00", "Setup - Velmora 3D Screensaver", "Install",
                   "Setup will install Velmora 3D in the following folder:", "Also use as desktop background",
                   "Start when the computer is idle (Wayland)",
                   ("Copying of files", "Unpacking of pictures..."), "Setup is complete", "My Screensavers/Velmora 3D",
                   False, True)
# The folder's Cyrillic letters must reach the settings as the file system's
# UTF-8 bytes, not in the dialog's code page.
RUSSIAN = Language("ru", "ru_RU.UTF-8", "Russian", b"\x01\x00\x00\x00", "Установка заставки Velmora 3D", "Установить",
                   "Заставка будет установлена в следующий каталог:", "Также сделать фоном рабочего стола",
                   "Запускать при бездействии компьютера (Wayland)",
                   ("Копирование файлов", "Распаковка изображений..."), "Установка программы завершена",
                   "Мои заставки/Velmora 3D", True, False)

# Stands in for xscreensaver's settings program, which the installer starts
# at the end: it only notes that it was started.
SETTINGS_PROGRAM_STUB = "#!/bin/sh\necho started > \"$HOME/settings-program-started\"\n"


def is_checked(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.CHECKED)


def is_main_dialog(window):
    return window.get_role() == Atspi.Role.FRAME and FOLDER_FIELD in controls_by_id(window)


def is_progress_dialog(window):
    return window.get_role() == Atspi.Role.FRAME and PROGRESS_BAR in controls_by_id(window)


def is_final_message(window):
    return is_message_box(window, MESSAGE_CAPTION)


class Home:
    """A fresh home for one run of the installer, with its own settings and
    data folders and the settings program's stand-in first on the path."""

    def __init__(self, name):
        self.name = name
        self.path = tempfile.mkdtemp(prefix=f"velmora-setup-{name}-")
        self.config = os.path.join(self.path, "config")
        self.data = os.path.join(self.path, "data")
        self.settings = settings_path(self.config)
        self.units = os.path.join(self.config, "systemd", "user")
        self.program = os.path.join(self.path, ".local", "bin", "Velmora.scr")
        self.xscreensaver = os.path.join(self.path, ".xscreensaver")
        self.settings_program_mark = os.path.join(self.path, "settings-program-started")
        self.bin = os.path.join(self.path, "stub-bin")
        os.makedirs(self.bin)
        stub = os.path.join(self.bin, "xscreensaver-settings")
        with open(stub, "w") as out:
            out.write(SETTINGS_PROGRAM_STUB)
        os.chmod(stub, 0o755)

    def environment(self, desktop, language):
        return desktop.environment(self.path, self.config, LC_ALL=language.locale, XDG_DATA_HOME=self.data,
                                   PATH=self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))

    def describe(self):
        lines = [f"--- {self.path} ---"]
        for folder, _, files in os.walk(self.path):
            lines += [f"  {os.path.relpath(os.path.join(folder, name), self.path)}" for name in sorted(files)]
        lines += [f"  settings: {name} = {value!r}" for name, value in read_settings(self.settings).items()]
        return "\n".join(lines)


class Run:
    def __init__(self, setup, data_dir):
        self.setup = setup
        self.data_dir = data_dir
        self.homes = []

    def new_home(self, name):
        home = Home(name)
        self.homes.append(home)
        return home

    def run(self, desktop):
        self.desktop = desktop
        for language in (ENGLISH, RUSSIAN):
            self.install(language)
        self.cancel_in_main_dialog(ENGLISH)

    def open_main_dialog(self, home, language):
        self.desktop.launch([self.setup], home.environment(self.desktop, language), f"setup_velmora_{home.name}")
        main = self.desktop.dialog_window(is_main_dialog, "the main dialog")
        return main, controls_by_id(main)

    # ------------------------------------------------------------ an installation

    def install(self, language):
        home = self.new_home(language.code)
        main, controls = self.open_main_dialog(home, language)

        # The locale's language, chosen and applied; the default folder under
        # the data home.
        check(controls[LANGUAGE_LIST].get_name() == language.row,
              f"the language list shows {controls[LANGUAGE_LIST].get_name()!r} under {language.locale}")
        wallpaper = controls[WALLPAPER_CHECK]
        idle = controls[IDLE_CHECK]
        shown = {"title": main.get_name(), "Install button": controls[INSTALL_BUTTON].get_name(),
                 "folder label": controls[FOLDER_LABEL].get_name(), "background box": wallpaper.get_name(),
                 "idle box": idle.get_name()}
        expected = {"title": language.title, "Install button": language.install, "folder label": language.folder_label,
                    "background box": language.wallpaper_label, "idle box": language.idle_label}
        check(shown == expected, f"under {language.locale} the main dialog shows {shown}, not {expected}")
        for box, what in ((wallpaper, "background"), (idle, "idle")):
            check(box.get_role() == Atspi.Role.CHECK_BOX and not is_checked(box),
                  f"the {what} box is no unticked check box")
        default_folder = os.path.join(home.data, DEFAULT_FOLDER_NAME)
        check(text_of(controls[FOLDER_FIELD]) == default_folder,
              f"the folder field holds {text_of(controls[FOLDER_FIELD])!r}, not {default_folder!r}")
        if language.wallpaper:
            press(wallpaper)
            wait_for("the background box ticked", lambda: is_checked(wallpaper))
        if language.idle:
            press(idle)
            wait_for("the idle box ticked", lambda: is_checked(idle))
        self.desktop.screenshot(main, f"installer_main_{language.code}")

        folder = os.path.join(home.path, language.folder)
        type_into(controls[FOLDER_FIELD], folder)
        wait_for("the typed folder in the field", lambda: text_of(controls[FOLDER_FIELD]) == folder)
        press(controls[INSTALL_BUTTON])
        self.watch_progress(language)

        box = self.desktop.message_box(MESSAGE_CAPTION)
        lines = texts_of(box)
        check(language.complete in lines, f"the final message reads {lines}, not {language.complete!r}")
        self.desktop.screenshot(box, f"installer_complete_{language.code}")
        # OK ends the program; the box is not waited for to close.
        press(controls_by_id(box)[ANSWER_OK])
        status = self.desktop.wait_exit("OK on the final message")
        check(status == 0, f"the installer ended with status {status}")

        self.check_installed(home, folder, language)
        check(not os.path.exists(default_folder), "the default folder was made although another was typed")

    def watch_progress(self, language):
        """The progress dialog, if it shows before the conversion ends: its
        text in the installer's language, and a screenshot while the bar
        runs round. A quick machine may be done first; that is no failure."""
        window = wait_for("the progress dialog or the final message", lambda: (self.desktop.matching_windows(
            lambda w: is_progress_dialog(w) or is_final_message(w)) or [None])[0])
        if is_final_message(window):
            print("the progress dialog was gone before it could be seen")
            return
        text = controls_by_id(window)[PROGRESS_TEXT]
        texts_seen = set()

        def converting_or_over():
            if not showing(window) or self.desktop.matching_windows(is_final_message):
                return "over"
            texts_seen.add(text.get_name())
            return "converting" if text.get_name() == language.progress[1] else None
        phase = wait_for("the progress dialog to convert the pictures or end", converting_or_over)
        check(texts_seen <= set(language.progress),
              f"the progress dialog said {sorted(texts_seen)}, expected only {language.progress}")
        if phase != "converting":
            print("the progress dialog ended before the conversion could be seen")
            return
        # The bar keeps moving: the picture is taken as it is, once the new
        # text has had a moment to be drawn, and kept only if the dialog
        # still showed afterwards.
        time.sleep(0.15)
        name = f"installer_progress_{language.code}"
        try:
            path = self.desktop.screenshot(window, name, settle=False)
        except (GLib.Error, Failure):
            if self.still_converting(window, text, language):
                raise
            path = None
        if path is not None and not self.still_converting(window, text, language):
            os.remove(path)
            path = None
        if path is None:
            print(f"the progress dialog closed while {name} was taken")

    def still_converting(self, window, text, language):
        try:
            return showing(window) and text.get_name() == language.progress[1]
        except GLib.Error:
            return False

    def check_installed(self, home, folder, language):
        found = set(os.listdir(folder))
        check(found == INSTALLED_FILES, f"the folder holds {sorted(found)}: missing {sorted(INSTALLED_FILES - found)}, "
                                        f"not expected {sorted(found - INSTALLED_FILES)}")
        for name in TEXTURES:
            data = open(os.path.join(folder, name), "rb").read()
            check(data[:2] == b"BM" and int.from_bytes(data[2:6], "little") == len(data),
                  f"{name} is not a whole BMP file ({len(data)} bytes)")
        for name in CITY_FILES:
            check(open(os.path.join(folder, name), "rb").read() == open(os.path.join(self.data_dir, name), "rb").read(),
                  f"{name} is not the shipped file")
        check(os.path.isfile(home.program) and os.stat(home.program).st_mode & stat.S_IXUSR,
              f"{home.program} is missing or not executable")
        check(open(home.program, "rb").read(4) == b"\x7fELF", f"{home.program} is not a program")
        wallpaper_program = os.path.join(folder, WALLPAPER_PROGRAM)
        check(os.stat(wallpaper_program).st_mode & 0o777 == 0o755, f"{wallpaper_program} is not executable")
        self.check_wallpaper_units(home, folder if language.wallpaper else None)
        self.check_idle_entry(home, language.idle)

        settings = read_settings(home.settings)
        for name, file_name in PATH_SETTINGS.items():
            expected = (folder + "/" + file_name).encode()
            value = settings.get(name)
            # The file's bytes, read as Latin-1 characters.
            check(isinstance(value, str) and value.encode("latin-1") == expected,
                  f"setting {name!r} is {value!r}, not the bytes of {expected.decode()!r}")
        check(settings.get("Language") == language.setting,
              f"setting 'Language' is {settings.get('Language')!r}, not {language.setting!r}")
        for name in ("ShowStar", "ShowText"):
            check(settings.get(name) == b"\x01", f"setting {name!r} is {settings.get(name)!r}")

        xscreensaver = open(home.xscreensaver, encoding="utf-8").read()
        check(f"  {home.program} --root" in xscreensaver,
              f"~/.xscreensaver does not start the program: {xscreensaver!r}")
        check(os.path.exists(home.settings_program_mark), "xscreensaver's settings program was not started")

    def check_wallpaper_units(self, home, folder):
        """The background's units for the program in `folder`, or none at
        all when the box was left unticked (folder None)."""
        if folder is None:
            check(not os.path.exists(home.units), f"units were written although the box was unticked: {home.units}")
            return
        service = open(os.path.join(home.units, SERVICE_UNIT), encoding="utf-8").read().splitlines()
        # The folder holds a space: one word for systemd only in quotes.
        exec_start = f'ExecStart="{folder}/{WALLPAPER_PROGRAM}" --once'
        check(exec_start in service, f"the service does not hold {exec_start!r}: {service}")
        link = os.path.join(home.units, TIMER_LINK)
        check(os.path.islink(link) and os.path.samefile(link, os.path.join(home.units, TIMER_UNIT)),
              f"{link} does not enable the timer")

    def check_idle_entry(self, home, ticked):
        """velmora-idle beside the screen saver, and its autostart entry with
        the default minutes only when the box was ticked."""
        idle_program = os.path.join(os.path.dirname(home.program), IDLE_PROGRAM)
        check(os.stat(idle_program).st_mode & 0o777 == 0o755, f"{idle_program} is not executable")
        entry_path = os.path.join(home.config, IDLE_ENTRY)
        if not ticked:
            check(not os.path.exists(entry_path), f"an entry was written although the box was unticked: {entry_path}")
            return
        exec_line = f"Exec={idle_program} --after 10"
        entry = open(entry_path, encoding="utf-8").read().splitlines()
        check(exec_line in entry, f"the autostart entry does not hold {exec_line!r}: {entry}")

    # ------------------------------------------------------------ cancelling

    def cancel_in_main_dialog(self, language):
        home = self.new_home(f"{language.code}-cancel")
        main, controls = self.open_main_dialog(home, language)

        # Answering Cancel to the question keeps the dialog.
        press(controls[CANCEL_BUTTON])
        box = self.desktop.message_box(MESSAGE_CAPTION)
        question = "\n".join(texts_of(box))
        check("You really want to exit Setup?" in question, f"cancelling asks {question!r}")
        self.desktop.screenshot(box, f"installer_cancel_question_{language.code}")
        self.desktop.answer_box(box, MESSAGE_CAPTION, ANSWER_CANCEL)
        check(self.desktop.matching_windows(is_main_dialog), "the main dialog closed although the user stayed")

        # OK ends the program before anything is written.
        press(controls[CANCEL_BUTTON])
        box = self.desktop.message_box(MESSAGE_CAPTION)
        press(controls_by_id(box)[ANSWER_OK])
        status = self.desktop.wait_exit("OK on the question")
        check(status == 0, f"the installer ended with status {status} after cancelling")
        for path, what in ((os.path.dirname(home.settings), "the settings"),
                           (os.path.join(home.data, DEFAULT_FOLDER_NAME), "the install folder"),
                           (os.path.dirname(home.program), "the program's folder"),
                           (home.units, "the background's units"),
                           (home.xscreensaver, "~/.xscreensaver")):
            check(not os.path.exists(path), f"cancelling left {what}: {path}")

    def report(self):
        for home in self.homes:
            print(home.describe(), file=sys.stderr)

    def cleanup(self):
        for home in self.homes:
            shutil.rmtree(home.path, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(drive(__doc__, Run, "the installer installed and cancelled as the user asked"))
