#!/usr/bin/python3
"""The configuration dialog as a user meets it, end to end.

Starts `Velmora.scr /c` on a private Xvfb with a private session bus, so that
GTK's accessibility bridge is live, and plays the user through the
accessibility bus: toggles a display switch, adds a place to the city list and
deletes it again, picks a city, switches the language to Russian, opens the
About dialog, and confirms with OK. After each step it checks what the dialog
shows and what the settings file and the city file hold, and after the
process has ended what stays. Screenshots of each dialog go to the artifact
folder, to be looked at.

Usage: config_dialog_e2e.py VELMORA_SCR DATA_DIR ARTIFACT_DIR
"""

import os
import shutil
import struct
import sys
import tempfile

from e2e_desktop import (ANSWER_OK, ANSWER_YES, SETTINGS_SECTION, Failure, check, controls_by_id, drive,
                         has_cyrillic, press, read_settings, settings_path, text_of, texts_of, type_into, wait_for)
from gi.repository import Atspi  # noqa: E402  (e2e_desktop chose its version)

SHOW_CLOUDS_BOX = "1020"
CITY_LIST_EDIT = "1002:edit"
CITY_LIST_ROWS = "1002:list"
LATITUDE_FIELDS = ["1003", "1004", "1005"]
LONGITUDE_FIELDS = ["1006", "1007", "1008"]
LATITUDE_BUTTON = "1009"
LONGITUDE_BUTTON = "1010"
ADD_BUTTON = "1016"
DELETE_BUTTON = "1017"
LANGUAGE_LIST = "1021"
ABOUT_BUTTON = "1024"
# Every control whose text follows the language.
LANGUAGE_TEXT_CONTROLS = ["1014", "1018", "1020", "1022", "1012", "1001", "1011", "1013", "1015",
                          "1016", "1017", "1019", "1024", "1009", "1010"]

# The parts of a minute and a second as the dialog reads its fields.
ONE_MINUTE = 0.016666666666666666
ONE_SECOND = 0.0002777777777777778

# A name the shipped file does not hold, with a letter outside ASCII: it goes
# through the accessibility bus as UTF-8 and must reach the file as the
# English file's code page.
NEW_PLACE = "Zélie Crossing"
NEW_PLACE_FIELDS = ["12", "34", "56", "98", "7", "6"]
PICKED_CITY = "Paris"
# With the time zone of Moscow and no Russian city chosen yet, the Russian
# list starts at the zone's own city.
TIME_ZONE = "Europe/Moscow"
ZONE_CITY_RU = "Москва"
# The hemisphere buttons' captions by language (Russian?), then by latitude
# and longitude, then by whether the angle is positive.
HEMISPHERES = {
    False: ({True: "Northern", False: "Southern"}, {True: "Eastern", False: "Western"}),
    True: ({True: "Северная", False: "Южная"}, {True: "Восточная", False: "Западная"}),
}


# ---------------------------------------------------------------- files


def read_city_file(path, code_page):
    """The records of a city file in file order: (name, latitude, longitude)."""
    data = open(path, "rb").read()
    (count,) = struct.unpack_from("<h", data, 0)
    records = []
    at = 2
    for _ in range(count):
        _, latitude, longitude, _ = struct.unpack_from("<hfff", data, at)
        end = data.index(b"\0", at + 14)
        records.append((data[at + 14:end].decode(code_page), latitude, longitude))
        at = end + 1
    return records


def first_record(records, name):
    for record in records:
        if record[0] == name:
            return record
    raise Failure(f"the city file holds no {name!r}")


def write_settings(path, values):
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]", "",
             "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora]", "", SETTINGS_SECTION]
    for name, value in values.items():
        if isinstance(value, bytes):
            lines.append(f'"{name}"=hex:' + ",".join(f"{b:02x}" for b in value))
        else:
            escaped = value.replace("\\", "\\\\").replace('"', '\\"')
            lines.append(f'"{name}"="{escaped}"')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="latin-1") as out:
        out.write("\n".join(lines) + "\n")


def as_double(value):
    check(isinstance(value, bytes) and len(value) == 8, f"expected an 8-byte double, found {value!r}")
    return struct.unpack("<d", value)[0]


def widened(value):
    """A coordinate as the city file holds it: the nearest 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


# ---------------------------------------------------------------- the accessibility side


def is_checked(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.CHECKED)


def list_rows(table):
    return [table.get_accessible_at(row, 0).get_name() for row in range(table.get_n_rows())]


def selected_row(table):
    rows = table.get_selected_rows()
    return rows[0] if len(rows) == 1 else None


def is_about_dialog(window):
    return window.get_role() != Atspi.Role.ALERT and "1025" in controls_by_id(window)


class Run:
    def __init__(self, velmora, data_dir):
        self.velmora = velmora
        self.data_dir = data_dir
        self.home = tempfile.mkdtemp(prefix="velmora-e2e-")
        self.settings_path = settings_path(os.path.join(self.home, "config"))
        # The lists as setup installs them, which are never written: the
        # user's changes go to the user's own copy, which the settings then
        # name.
        self.town_en = os.path.join(self.home, "Velmora 3D", "town_en")
        self.town_ru = os.path.join(self.home, "Velmora 3D", "town_ru")
        self.users_en = os.path.join(self.home, ".local", "share", "velmora", "town_en")

    # ------------------------------------------------------------ set-up

    def start(self, desktop):
        self.desktop = desktop
        os.makedirs(os.path.dirname(self.town_en))
        shutil.copy(os.path.join(self.data_dir, "town_en"), self.town_en)
        shutil.copy(os.path.join(self.data_dir, "town_ru"), self.town_ru)
        self.en_bytes = open(self.town_en, "rb").read()
        self.ru_bytes = open(self.town_ru, "rb").read()
        self.en_records = read_city_file(self.town_en, "cp1252")
        self.ru_records = read_city_file(self.town_ru, "cp1251")
        # A stored English city, restored when the dialog opens.
        self.stored_en_position = 100
        write_settings(self.settings_path, {
            "Language": struct.pack("<i", 0),
            "places00": self.town_en,
            "places01": self.town_ru,
            "CityCurrent_en": struct.pack("<i", self.stored_en_position),
        })
        environment = desktop.environment(self.home, os.path.join(self.home, "config"), TZ=TIME_ZONE)
        desktop.launch([self.velmora, "/c"], environment, "velmora")

    def settings(self):
        return read_settings(self.settings_path)

    def report(self):
        print("--- the settings file ---", file=sys.stderr)
        for name, value in self.settings().items():
            print(f"  {name} = {value!r}", file=sys.stderr)

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def wait_setting(self, name, expected, what):
        wait_for(f"{what} (setting {name!r} = {expected!r}, now {self.settings().get(name)!r})",
                 lambda: self.settings().get(name) == expected)

    # ------------------------------------------------------------ the user's steps

    def run(self, desktop):
        self.start(desktop)
        config = self.config = desktop.dialog_window(lambda w: w.get_role() == Atspi.Role.FRAME,
                                                     "the configuration dialog")
        controls = wait_for("the dialog's controls", lambda: (lambda c: c if CITY_LIST_ROWS in c else None)(
            controls_by_id(config)))
        table = controls[CITY_LIST_ROWS]
        edit = controls[CITY_LIST_EDIT]

        # Opened: the English list, every name of the file as the file's code
        # page spells it, and the stored city selected and applied.
        english_names = sorted(r[0] for r in self.en_records)
        rows = wait_for("the English city list", lambda: (lambda r: r if len(r) == len(english_names) else None)(
            list_rows(table)))
        check(sorted(rows) == english_names, "the English list does not show the names of the English file")
        check(selected_row(table) == self.stored_en_position,
              f"the stored city {self.stored_en_position} is not selected, {selected_row(table)} is")
        stored_city = rows[self.stored_en_position]
        check(text_of(edit) == stored_city, f"the list's edit field shows {text_of(edit)!r}, not {stored_city!r}")
        _, latitude, longitude = first_record(self.en_records, stored_city)
        self.check_fields_show(controls, latitude, longitude, stored_city)
        check(controls[ADD_BUTTON].get_name() == "Add place in the list",
              f"the Add button reads {controls[ADD_BUTTON].get_name()!r}")
        english_texts = {i: controls[i].get_name() for i in LANGUAGE_TEXT_CONTROLS}
        self.desktop.screenshot(config, "config_dialog_en")

        # A display switch: saved at once.
        clouds = controls[SHOW_CLOUDS_BOX]
        wait_for("\"Show the clouds\" checked, as no setting says otherwise", lambda: is_checked(clouds))
        press(clouds)
        self.wait_setting("ShowClouds", b"\x00", "the cleared clouds switch")
        check(not is_checked(clouds), "the clouds box still shows a check mark")

        self.add_and_delete_place(controls, table, edit, rows)
        picked_position = self.pick_city(controls, table, edit)

        # The language: every text turns Russian, the list holds the Russian
        # file, and the Russian list starts at the time zone's city.
        check(controls[LANGUAGE_LIST].select_child(1), "choosing Russian in the language list failed")
        self.wait_setting("Language", struct.pack("<i", 1), "the language saved")
        wait_for("the dialog's texts in Russian",
                 lambda: all(has_cyrillic(controls[i].get_name()) for i in LANGUAGE_TEXT_CONTROLS))
        for control_id in LANGUAGE_TEXT_CONTROLS:
            check(controls[control_id].get_name() != english_texts[control_id], f"{control_id} kept its text")
        check(has_cyrillic(config.get_name()), f"the title reads {config.get_name()!r}")
        russian_names = sorted(r[0] for r in self.ru_records)
        rows_ru = wait_for("the Russian city list", lambda: (lambda r: r if sorted(r) == russian_names else None)(
            list_rows(table)))
        zone_position = rows_ru.index(ZONE_CITY_RU)
        wait_for(f"{ZONE_CITY_RU} selected", lambda: selected_row(table) == zone_position)
        self.wait_setting("CityCurrent_ru", struct.pack("<i", zone_position), "the Russian city saved")
        _, latitude, longitude = first_record(self.ru_records, ZONE_CITY_RU)
        check(as_double(self.settings()["Latitude"]) == latitude, "the location did not move to the Russian city")
        check(as_double(self.settings()["Longitude"]) == longitude, "the location did not move to the Russian city")
        self.check_fields_show(controls, latitude, longitude, ZONE_CITY_RU, russian=True)
        check(self.settings().get("CityCurrent_en") == struct.pack("<i", picked_position),
              "switching the language changed the English city")
        self.desktop.screenshot(config, "config_dialog_ru")

        self.about(controls, "about_dialog_ru", russian=True)

        # OK: the fields are read once more, range-checked and saved.
        fields = [text_of(controls[i]) for i in LATITUDE_FIELDS + LONGITUDE_FIELDS]
        press(controls[ANSWER_OK])
        status = self.desktop.wait_exit("OK")
        check(status == 0, f"the program ended with status {status}")

        settings = self.settings()
        check(settings.get("ShowClouds") == b"\x00", f"ShowClouds is {settings.get('ShowClouds')!r}")
        check(settings.get("Language") == struct.pack("<i", 1), f"Language is {settings.get('Language')!r}")
        check(settings.get("CityCurrent_en") == struct.pack("<i", picked_position),
              f"CityCurrent_en is {settings.get('CityCurrent_en')!r}, {PICKED_CITY} is at {picked_position}")
        check(settings.get("CityCurrent_ru") == struct.pack("<i", zone_position),
              f"CityCurrent_ru is {settings.get('CityCurrent_ru')!r}, {ZONE_CITY_RU} is at {zone_position}")
        check(settings.get("PlaceOther") == b"\x00", f"PlaceOther is {settings.get('PlaceOther')!r}")
        saved = (as_double(settings["Latitude"]), as_double(settings["Longitude"]))
        read = tuple(float(fields[i]) + float(fields[i + 1]) * ONE_MINUTE + float(fields[i + 2]) * ONE_SECOND
                     for i in (0, 3))
        check(saved == read, f"OK saved {saved}, the fields read {fields}")
        check(abs(saved[0] - latitude) <= 0.5 / 3600 + 1e-9 and abs(saved[1] - longitude) <= 0.5 / 3600 + 1e-9,
              f"OK saved {saved}, {ZONE_CITY_RU} lies at {(latitude, longitude)}")
        check(open(self.town_en, "rb").read() == self.en_bytes, "the installed English city file changed")
        check(open(self.users_en, "rb").read() == self.en_bytes, "the user's English list did not end as it began")
        check(self.settings().get("places00") == self.users_en, "the settings do not name the user's list")
        check(open(self.town_ru, "rb").read() == self.ru_bytes, "the Russian city file changed")

    def check_fields_show(self, controls, latitude, longitude, city, russian=False):
        """The six fields show the city's angles to the nearest second, the
        buttons its hemispheres in the dialog's language."""
        def shows():
            for fields, value in ((LATITUDE_FIELDS, latitude), (LONGITUDE_FIELDS, longitude)):
                texts = [text_of(controls[i]) for i in fields]
                if not all(t.isdigit() for t in texts):
                    return False
                shown = int(texts[0]) + int(texts[1]) / 60 + int(texts[2]) / 3600
                if abs(shown - abs(value)) > 0.5 / 3600 + 1e-9 or int(texts[1]) > 59 or int(texts[2]) > 59:
                    return False
            return True
        wait_for(f"the fields to show {city} at {latitude:.4f}, {longitude:.4f}", shows)
        names = (controls[LATITUDE_BUTTON].get_name(), controls[LONGITUDE_BUTTON].get_name())
        expected = (HEMISPHERES[russian][0][latitude > 0], HEMISPHERES[russian][1][longitude > 0])
        check(names == expected, f"the hemisphere buttons read {names} for {city}, not {expected}")

    def add_and_delete_place(self, controls, table, edit, rows_before):
        type_into(edit, NEW_PLACE)
        for control_id, text in zip(LATITUDE_FIELDS + LONGITUDE_FIELDS, NEW_PLACE_FIELDS):
            type_into(controls[control_id], text)
        self.wait_setting("PlaceOther", b"\x01", "typed coordinates marked as the user's")
        # The new place lies west: the longitude button turns the hemisphere.
        if controls[LONGITUDE_BUTTON].get_name() != "Western":
            press(controls[LONGITUDE_BUTTON])
            wait_for("the longitude button to read Western",
                     lambda: controls[LONGITUDE_BUTTON].get_name() == "Western")
        latitude, longitude = (int(NEW_PLACE_FIELDS[i]) + int(NEW_PLACE_FIELDS[i + 1]) * ONE_MINUTE
                               + int(NEW_PLACE_FIELDS[i + 2]) * ONE_SECOND for i in (0, 3))
        longitude = -longitude
        if controls[LATITUDE_BUTTON].get_name() != "Northern":
            latitude = -latitude

        press(controls[ADD_BUTTON])
        box = self.desktop.message_box("Addition to the list")
        question = "\n".join(texts_of(box))
        for line in (f"Name: {NEW_PLACE}",
                     "Latitude: %s°%s'%s\" %s" % (*NEW_PLACE_FIELDS[:3], "N" if latitude > 0 else "S"),
                     "Longitude: %s°%s'%s\" W" % tuple(NEW_PLACE_FIELDS[3:])):
            check(line in question, f"the adding question lacks {line!r}: {question!r}")
        self.desktop.answer_box(box, "Addition to the list", ANSWER_YES)

        # Appended at the end of the file, the count raised, and the new place
        # listed and selected.
        record = struct.pack("<hfff", 0, latitude, longitude, 0.0) + NEW_PLACE.encode("cp1252") + b"\0"
        expected = struct.pack("<h", len(self.en_records) + 1) + self.en_bytes[2:] + record
        wait_for("the place appended to the user's English list",
                 lambda: os.path.exists(self.users_en) and open(self.users_en, "rb").read() == expected)
        rows = wait_for("the new place in the list",
                        lambda: (lambda r: r if NEW_PLACE in r else None)(list_rows(table)))
        check(sorted(rows) == sorted(rows_before + [NEW_PLACE]), "adding changed other rows of the list")
        position = rows.index(NEW_PLACE)
        wait_for("the new place selected", lambda: selected_row(table) == position)
        self.wait_setting("CityCurrent_en", struct.pack("<i", position), "the new place's position saved")
        check(as_double(self.settings()["Latitude"]) == widened(latitude), "the new place's latitude is not applied")
        check(as_double(self.settings()["Longitude"]) == widened(longitude),
              "the new place's longitude is not applied")
        check(text_of(edit) == NEW_PLACE, f"the edit field shows {text_of(edit)!r}")
        self.desktop.screenshot(self.config, "config_dialog_en_added")

        press(controls[DELETE_BUTTON])
        box = self.desktop.message_box("Deleting from the list")
        question = "\n".join(texts_of(box))
        check(f"delete the location - {NEW_PLACE}" in question, f"the deleting question reads {question!r}")
        self.desktop.answer_box(box, "Deleting from the list", ANSWER_YES)

        # The record cut out again: the file as it began; the place before
        # it in the list selected.
        wait_for("the place removed from the user's English list",
                 lambda: open(self.users_en, "rb").read() == self.en_bytes)
        wait_for("the list without the place", lambda: list_rows(table) == rows_before)
        wait_for("the place before it selected", lambda: selected_row(table) == position - 1)
        self.wait_setting("CityCurrent_en", struct.pack("<i", position - 1), "the previous place's position saved")
        check(text_of(edit) == rows_before[position - 1], f"the edit field shows {text_of(edit)!r}")

    def pick_city(self, controls, table, edit):
        rows = list_rows(table)
        position = rows.index(PICKED_CITY)
        check(table.add_row_selection(position), f"selecting row {position} failed")
        self.wait_setting("CityCurrent_en", struct.pack("<i", position), f"{PICKED_CITY}'s position saved")
        self.wait_setting("PlaceOther", b"\x00", "a picked city marked as the list's")
        _, latitude, longitude = first_record(self.en_records, PICKED_CITY)
        # The file's floats, widened exactly.
        check(as_double(self.settings()["Latitude"]) == latitude, f"the latitude saved is not {PICKED_CITY}'s")
        check(as_double(self.settings()["Longitude"]) == longitude, f"the longitude saved is not {PICKED_CITY}'s")
        check(text_of(edit) == PICKED_CITY, f"the edit field shows {text_of(edit)!r}")
        self.check_fields_show(controls, latitude, longitude, PICKED_CITY)
        self.about(controls, "about_dialog_en", russian=False)
        return position

    def about(self, controls, screenshot_name, russian):
        press(controls[ABOUT_BUTTON])
        about = self.desktop.dialog_window(is_about_dialog, "the About dialog")
        # Its title and two lines follow the language; the rest is fixed.
        about_controls = controls_by_id(about)
        for text in (about.get_name(), about_controls["1025"].get_name(), about_controls["1026"].get_name()):
            check(bool(text) and has_cyrillic(text) == russian, f"the About dialog shows {text!r}")
        self.desktop.screenshot(about, screenshot_name)
        press(controls_by_id(about)[ANSWER_OK])
        self.desktop.wait_closed(is_about_dialog, "the About dialog")


if __name__ == "__main__":
    sys.exit(drive(__doc__, Run, "the configuration dialog did what the user asked"))
