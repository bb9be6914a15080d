#!/usr/bin/env python3
"""The Windows installer run unattended under Wine, each time in a fresh prefix:
the files it leaves (the data byte for byte, the Windows texts, the BMP
textures), the settings and the current screen saver it registers, the
install folder taking the program when the system folder refuses it,
folders that are refused, and the uninstallation that its entry in Apps &
features runs.

    windows_installer_check.py SETUP_EXE SOURCE_DIR PAYLOAD_DIR WORK_DIR DRIVER_EXE

PAYLOAD_DIR holds the stripped Velmora.scr the installer carries; DRIVER_EXE
(win32_installer_driver.cpp) plays the user of the setup dialogs and keeps
pictures of them in WORK_DIR, where the pictures they show are compared
with their PNG files.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

WINE = os.environ.get("VELMORA_WINE", "/usr/lib/wine/wine64")
# Debian's wine64 has no wineserver on PATH (the wine package adds that).
WINESERVER = "/usr/lib/wine/wineserver"
SETUP, SOURCE_DIR, PAYLOAD_DIR, WORK_DIR, DRIVER = sys.argv[1:6]
DATA_FILES = ["town_en", "town_ru"]
# name, width, height
TEXTURES = [("earth", 2048, 1024), ("clouds", 2048, 1024), ("earth_small", 256, 128), ("clouds_small", 256, 128),
            ("night", 2048, 1024), ("night_small", 256, 128)]
SETTINGS_KEY = r"HKCU\SOFTWARE\Quorvane\Velmora\Setting"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora 3D"


class Prefix:
    """A Wine prefix of its own, removed with the test."""

    def __init__(self):
        os.makedirs(WORK_DIR, exist_ok=True)
        self.path = tempfile.mkdtemp(prefix="installer-prefix-", dir=WORK_DIR)
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def run(self, *arguments):
        return subprocess.run([WINE, *arguments], env=self.env, capture_output=True, timeout=300)

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        assert drive.upper() == "C", windows_path
        return os.path.join(self.path, "drive_c", *[part for part in rest.split("\\") if part])

    def query(self, key, value=None):
        """The values of a key as {name: (type, data)}; None when it does not exist."""
        arguments = ["reg", "query", key] + (["/v", value] if value else [])
        result = self.run(*arguments)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True)
        shutil.rmtree(self.path, ignore_errors=True)


# The mean difference of neighbouring pixels in the middle of the screen (the
# globe's), read by Debian's Python, which has GDK: about 0 for a globe of one
# colour, a few units for a textured one.
SCREEN_VARIATION = """
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
root = Gdk.get_default_root_window()
picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
pixels, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()
cx, cy = picture.get_width() // 2, picture.get_height() // 2
total = count = 0
for y in range(cy - 150, cy + 150, 2):
    for x in range(cx - 150, cx + 150):
        a = y * stride + x * channels
        total += sum(abs(pixels[a + i] - pixels[a + channels + i]) for i in range(3))
        count += 1
print(total / count)
"""


def png_pixels(path):
    """(width, height, [[(r, g, b)] rows from the top]) of an 8-bit RGB PNG without interlacing."""
    data = read(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    chunks = {}
    position = 8
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        chunks[kind] = chunks.get(kind, b"") + data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 2, 0), path
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 3 * width
    rows, above = [], [0] * stride
    for y in range(height):
        kind, line = raw[y * (stride + 1)], list(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = above[i]
            c = above[i - 3] if i >= 3 else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth][kind]) & 0xFF
        above = line
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, 3)])
    return width, height, rows


def bmp_pixels(path):
    """(width, height, [[(r, g, b)] rows from the top]) of a 24-bit BMP with rows from the bottom up."""
    data = read(path)
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24 and height > 0, path
    stride = (3 * width + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        line = data[offset + y * stride:offset + y * stride + 3 * width]
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, 3 * width, 3)])
    return width, height, rows


# The colours reach the screen as they are: a picture shown pixel for pixel
# differs from its file by at most this much in any channel where a display
# rounds or dithers, and by far more where rows, stride or channels are wrong.
PICTURE_TOLERANCE = 2


def largest_picture_difference(shown_bmp, source_png):
    """The largest difference of a channel between the source picture and the
    control's pixels, where the picture lies best in the control."""
    width, height, picture = png_pixels(source_png)
    room_width, room_height, shown = bmp_pixels(shown_bmp)
    assert room_width >= width and room_height >= height, (shown_bmp, room_width, room_height)
    best = 255
    for top in range(room_height - height + 1):
        for left in range(room_width - width + 1):
            worst = 0
            for y in range(height):
                for x in range(width):
                    worst = max(worst, *(abs(s - p) for s, p in zip(shown[top + y][left + x], picture[y][x])))
                    if worst >= best:
                        break
                if worst >= best:
                    break
            best = min(best, worst)
    return best


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def windows_text(name):
    return b"\xef\xbb\xbf" + read(os.path.join(SOURCE_DIR, "data", name)).replace(b"\n", b"\r\n")


# What each read-me tells a Windows user, and what of Linux it must not.
READ_ME_HOLDS = {
    "readme.txt": ["for Windows", "Velmora.scr /c", "HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora",
                   "Uninstalling it", "setup_velmora.exe --uninstall", "GeoNames"],
    "readme_ru.txt": ["для Windows", "Velmora.scr /c", "HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora",
                      "Удаление", "setup_velmora.exe --uninstall", "GeoNames"],
}
LINUX_ONLY = ["~/", ".local", "xscreensaver", "SIGTERM", "--root", "--config", "systemctl", "Linux", "@"]


def check_windows_read_me(test, name, data):
    test.assertTrue(data.startswith(b"\xef\xbb\xbf"), name)
    test.assertNotIn(b"\n", data.replace(b"\r\n", b""), name + ": a line end without CR")
    text = data[3:].decode("utf-8")
    for held in READ_ME_HOLDS[name]:
        test.assertIn(held, text, name)
    for linux in LINUX_ONLY:
        test.assertNotIn(linux, text, name)


class InstallerUnderWine(unittest.TestCase):
    def setUp(self):
        self.prefix = Prefix()
        self.addCleanup(self.prefix.close)

    def install(self, folder, *more):
        return self.prefix.run(SETUP, "--unattended", "--folder", folder, *more)

    def expect_current_screen_saver(self, windows_path):
        desktop = self.prefix.query(DESKTOP_KEY)
        self.assertEqual(desktop.get("SCRNSAVE.EXE"), ("REG_SZ", windows_path))
        self.assertEqual(desktop.get("ScreenSaveActive"), ("REG_SZ", "1"))
        carried = read(os.path.join(PAYLOAD_DIR, "Velmora.scr"))
        self.assertEqual(read(self.prefix.unix_path(windows_path)), carried)

    def test_installs_files_settings_and_the_current_screen_saver(self):
        result = self.install(r"C:\Program Files\Velmora 3D", "--language", "ru")
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        said = result.stdout.decode("utf-8", "replace")
        self.assertIn("Установка программы завершена", said)
        # One step a file: the twelve files of the payload.
        steps = [line.strip() for line in said.splitlines() if line.strip().endswith("%")]
        self.assertEqual(steps, ["%d%%" % (100 * done // 12) for done in range(1, 13)])

        folder = self.prefix.unix_path(r"C:\Program Files\Velmora 3D")
        for name in DATA_FILES:
            self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(SOURCE_DIR, "data", name)), name)
        self.assertEqual(read(os.path.join(folder, "license.txt")), windows_text("license.txt"))
        for name in READ_ME_HOLDS:
            check_windows_read_me(self, name, read(os.path.join(folder, name)))
        for name, width, height in TEXTURES:
            bmp = read(os.path.join(folder, name + ".bmp"))
            stride = (3 * width + 3) // 4 * 4
            self.assertEqual(len(bmp), 54 + stride * height, name)
            self.assertEqual(bmp[:2], b"BM", name)
            file_size, _, offset, header_size, w, h, planes, bits, compression, image_size = struct.unpack_from(
                "<IIIIiiHHII", bmp, 2)
            self.assertEqual((file_size, offset, header_size, w, h, planes, bits, compression, image_size),
                             (len(bmp), 54, 40, width, height, 1, 24, 0, stride * height), name)
            self.assertFalse(os.path.exists(os.path.join(folder, name + ".jpg")), name)
            # The rows carry no padding at these widths; the quantiser leaves
            # at most 256 colours.
            colours = {bmp[i:i + 3] for i in range(54, len(bmp), 3)}
            self.assertLessEqual(len(colours), 256, name)
            self.assertGreater(len(colours), 16, name)

        settings = self.prefix.query(SETTINGS_KEY)
        expected_paths = {"textures00": "earth.bmp", "textures01": "earth_small.bmp", "textures02": "clouds.bmp",
                          "textures03": "clouds_small.bmp", "textures04": "night.bmp", "textures05": "night_small.bmp",
                          "places00": "town_en", "places01": "town_ru"}
        for value, name in expected_paths.items():
            self.assertEqual(settings.get(value), ("REG_SZ", "C:\\Program Files\\Velmora 3D\\" + name), value)
        self.assertEqual(settings.get("Language"), ("REG_BINARY", "01000000"))
        self.assertEqual(settings.get("ShowStar"), ("REG_BINARY", "01"))
        self.assertEqual(settings.get("ShowText"), ("REG_BINARY", "01"))
        self.expect_current_screen_saver(r"C:\windows\system32\Velmora.scr")

    def test_a_folder_that_cannot_be_made_leaves_the_working_installation(self):
        self.assertEqual(self.install(r"C:\Velmora 3D").returncode, 0)
        settings = self.prefix.query(SETTINGS_KEY)
        self.assertEqual(self.prefix.run("cmd", "/c", r"echo in the way> C:\blocked").returncode, 0)
        result = self.install(r"C:\blocked\Velmora")
        self.assertEqual(result.returncode, 1)
        self.assertIn("Can't make the folder", result.stderr.decode("utf-8", "replace"))
        self.assertEqual(self.prefix.query(SETTINGS_KEY), settings)
        self.expect_current_screen_saver(r"C:\windows\system32\Velmora.scr")

    def test_dialogs_install_in_the_language_picked(self):
        pictures = os.path.abspath(WORK_DIR)
        result = self.prefix.run(DRIVER, SETUP, r"C:\Velmora 3D", "Z:" + pictures.replace("/", "\\"))
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(result.stdout.decode("utf-8").strip(), "Установка программы завершена")
        shown = [("installer_product_picture.bmp", os.path.join(SOURCE_DIR, "installer", "product_picture.png")),
                 ("installer_progress_icon.bmp", os.path.join(SOURCE_DIR, "screensaver", "resources", "program_icon.png"))]
        for name, source in shown:
            difference = largest_picture_difference(os.path.join(WORK_DIR, name), source)
            self.assertLessEqual(difference, PICTURE_TOLERANCE, name + " differs from " + os.path.basename(source))
        self.assertEqual(self.prefix.query(SETTINGS_KEY).get("Language"), ("REG_BINARY", "01000000"))
        for name, _, _ in TEXTURES:
            self.assertTrue(os.path.exists(self.prefix.unix_path("C:\\Velmora 3D\\" + name + ".bmp")), name)
        self.expect_current_screen_saver(r"C:\windows\system32\Velmora.scr")

    def test_install_folder_takes_the_program_that_the_system_folder_refuses(self):
        # A folder in the program's place refuses it as an administrator's
        # rights would (the tests run as root, whom permissions do not stop).
        self.assertEqual(self.prefix.run("cmd", "/c", "mkdir", r"C:\windows\system32\Velmora.scr").returncode, 0)
        result = self.install(r"C:\Velmora")
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(self.prefix.query(SETTINGS_KEY).get("Language"), ("REG_BINARY", "00000000"))
        self.expect_current_screen_saver(r"C:\Velmora\Velmora.scr")

    def test_the_saver_shows_its_textures_from_a_folder_outside_the_code_page(self):
        # Letters no Western code page has: the saver opens its textures by
        # their UTF-8 paths through the C run-time, which works only with
        # UTF-8 as its code page (its manifest); else the globe is plain white.
        folder = "C:\\Программы\\Velmora 3D"
        result = self.install(folder)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(self.prefix.query(SETTINGS_KEY, "textures00")["textures00"][0], "REG_SZ")
        saver = subprocess.Popen([WINE, r"C:\windows\system32\Velmora.scr", "/s"], env=self.prefix.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(8)
            measured = subprocess.run(["/usr/bin/python3", "-c", SCREEN_VARIATION], capture_output=True, timeout=60)
        finally:
            saver.kill()
            saver.wait()
        self.assertEqual(measured.returncode, 0, measured.stderr.decode("utf-8", "replace"))
        self.assertGreater(float(measured.stdout), 0.5, "the globe has no texture")

    def test_apps_and_features_entry_uninstalls_and_puts_back_the_screen_saver_before(self):
        mine = r"C:\windows\system32\mine.scr"
        self.assertEqual(self.prefix.run("reg", "add", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/d", mine, "/f").returncode, 0)
        before = self.prefix.query(DESKTOP_KEY)
        result = self.install(r"C:\Velmora 3D")
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.expect_current_screen_saver(r"C:\windows\system32\Velmora.scr")
        entry = self.prefix.query(UNINSTALL_KEY)
        self.assertEqual(entry.get("DisplayName"), ("REG_SZ", "Velmora 3D"))
        self.assertEqual(entry.get("UninstallString"), ("REG_SZ", '"C:\\Velmora 3D\\setup_velmora.exe" --uninstall'))
        self.assertEqual(entry.get("DisplayIcon"), ("REG_SZ", r"C:\windows\system32\Velmora.scr"))
        self.assertEqual(entry.get("Publisher"), ("REG_SZ", "The Velmora project"))
        self.assertEqual(entry.get("NoModify"), ("REG_DWORD", "0x1"))
        self.assertEqual(entry.get("NoRepair"), ("REG_DWORD", "0x1"))
        folder = self.prefix.unix_path(r"C:\Velmora 3D")
        self.assertEqual(read(os.path.join(folder, "setup_velmora.exe")), read(SETUP))

        # As Apps & features runs it: the program in quotes, then its arguments.
        program, arguments = entry["UninstallString"][1][1:].split('" ', 1)
        result = self.prefix.run(program, *arguments.split())
        said = result.stdout.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 0, said + result.stderr.decode("utf-8", "replace"))
        self.assertIn("The screen saver chosen before setup is back in", said)
        self.assertIn("Removed at the next restart, as it is running: C:\\Velmora 3D\\setup_velmora.exe", said)
        self.assertTrue(said.endswith("Velmora 3D is uninstalled\n") or said.endswith("Velmora 3D is uninstalled\r\n"), said)
        desktop = self.prefix.query(DESKTOP_KEY)
        for value in ("SCRNSAVE.EXE", "ScreenSaveActive"):
            self.assertEqual(desktop.get(value), before.get(value), value)
        self.assertIsNone(self.prefix.query(UNINSTALL_KEY))
        self.assertIsNone(self.prefix.query(r"HKCU\SOFTWARE\Quorvane\Velmora"))
        self.assertFalse(os.path.exists(folder))
        self.assertFalse(os.path.exists(self.prefix.unix_path(r"C:\windows\system32\Velmora.scr")))

    def test_refused_folders_leave_no_screen_saver_registered(self):
        cases = [
            # folder, language, said on stderr
            (r"C:\Velmora|3D", "en", "No folder can be named C:\\Velmora|3D\n"
                                     "Folder names cannot hold < > : \" | ? * or control characters.\n"),
            (r"C:\Bad<Name", "ru", "Каталог не может называться C:\\Bad<Name\n"
                                   "Имена каталогов не могут содержать < > : \" | ? * и управляющие символы.\n"),
            ("C:\\" + "v" * 300, "en", "The folder path is too long.\nPlease choose a shorter one.\n"),
            (r"C:\blocked\Velmora", "en", "Can't make the folder C:\\blocked\\Velmora\\\n"
                                         "A file stands where a folder of that path must be.\n"),
            (r"C:\blocked", "ru", "Невозможно создать каталог C:\\blocked\\\n"
                                  "На месте каталога из этого пути находится файл.\n"),
        ]
        self.assertEqual(self.prefix.run("cmd", "/c", r"echo a file where a folder must be> C:\blocked").returncode, 0)
        for folder, language, said in cases:
            with self.subTest(folder=folder[:40]):
                result = self.install(folder, "--language", language)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode("utf-8", "replace").replace("\r\n", "\n"), said)
                self.assertEqual(result.stdout, b"")
                self.assertIsNone(self.prefix.query(SETTINGS_KEY))
                self.assertNotIn("SCRNSAVE.EXE", self.prefix.query(DESKTOP_KEY) or {})
        self.assertFalse(os.path.exists(self.prefix.unix_path(r"C:\windows\system32\Velmora.scr")))
        result = self.install(r"C:\Velmora", "--wallpaper")
        self.assertEqual(result.returncode, 1)
        self.assertIn("carries no velmora-wallpaper", result.stderr.decode("utf-8", "replace"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[6:], verbosity=2)
