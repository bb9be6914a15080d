// The user's ~/.xscreensaver, as far as Velmora has a place in it: an entry in
// the "programs:" list, and, when it is to be the one screen saver, the
// values of "selected:" and "mode:".
//
// The file is the user's, written by xscreensaver's settings program and
// often by hand. It is changed only where it must be; every other byte stays
// as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether our entry becomes the screen saver xscreensaver runs (the
// installer's hand-over), or is only listed among the others, leaving the
// user's choice and an entry of ours already there as they are (the
// packaged screen saver's configuration dialog).
enum class XScreenSaverChoice { SelectVelmora, KeepTheUsers };

// Where distributions keep xscreensaver's system defaults (app-defaults), the
// first existing one being used.
inline constexpr const char* XSCREENSAVER_SYSTEM_DEFAULTS_FILES[] = {
    "/etc/X11/app-defaults/XScreenSaver",
    "/usr/share/X11/app-defaults/XScreenSaver",
};

// The largest ~/.xscreensaver or app-defaults file read: theirs hold some tens
// of kilobytes, so a larger one is no settings file.
inline constexpr size_t XSCREENSAVER_FILE_MAX_SIZE = 1 << 20;

// Changes the text of a ~/.xscreensaver (empty for a missing file) so that
// its programs list holds one entry of ours, starting `programPath` with
// --root. With SelectVelmora it is selected, in mode "one", and an earlier
// entry of ours (named "Velmora", or running a Velmora.scr) is replaced where
// it stands; with KeepTheUsers an earlier entry of ours leaves the text as it
// is, and a new one changes nothing else. A new entry goes at the end of the
// list. A text without a list gets the list
// of `systemDefaults` (the text of xscreensaver's app-defaults file, if any),
// so that the user keeps the other screen savers. False, with *text
// untouched, when the path holds a backslash or a control character, which
// the file's syntax would change.
bool AddVelmoraToXScreenSaverText(std::string* text, std::string_view systemDefaults, const std::string& programPath,
                                  XScreenSaverChoice choice);

// The same on the file `userFile` (missing: made with mode 0644 less the
// umask; a symbolic link, or a chain of them: the file it ends in, made when
// missing, while the links stay), replaced as a whole, keeping its mode.
// `systemDefaultsFile` may be empty or missing. False, with a line on stderr
// and the file untouched, when it cannot be read or written, or is larger
// than XSCREENSAVER_FILE_MAX_SIZE.
bool AddVelmoraToXScreenSaverFile(const std::string& userFile, const std::string& systemDefaultsFile,
                                  const std::string& programPath, XScreenSaverChoice choice);

// The same on the user's ~/.xscreensaver, with the system defaults of the
// first of XSCREENSAVER_SYSTEM_DEFAULTS_FILES that can be read. False also
// when no home folder is known.
bool AddVelmoraToUsersXScreenSaverFile(const std::string& programPath, XScreenSaverChoice choice);

// Which screen saver xscreensaver runs, as the text sets it: the values of
// "mode:" and "selected:" as they stand, without the blanks around them,
// each empty when the text sets none.
struct XScreenSaverSelection {
  std::string mode;
  std::string selected;
};
XScreenSaverSelection ReadXScreenSaverSelection(std::string_view text);

// Whether the text has xscreensaver run our entry alone: mode "one", with
// "selected:" the index of the first entry of ours in the programs list.
bool XScreenSaverRunsVelmora(std::string_view text);

enum class XScreenSaverRemoval {
  NoEntry,            // the text lists no entry of ours; it is untouched
  Removed,            // our entries are gone; the user's own choice stays
  SelectionRestored,  // ... and `before` is what xscreensaver runs again
};

// Removes every entry of ours from the programs list, each with the line
// break that setup put before it, so that a list setup appended to reads as
// it did. When the text still runs ours (XScreenSaverRunsVelmora) and
// `before` is given, "mode:" and "selected:" become its values again (a
// value that was empty: its line goes); otherwise the user chose since, and
// the choice stays. A selected index past our entry is moved down with the
// entries, so that it names the same screen saver.
XScreenSaverRemoval RemoveVelmoraFromXScreenSaverText(std::string* text, const XScreenSaverSelection* before);

// The same on the user's ~/.xscreensaver (through a symbolic link as
// AddVelmoraToXScreenSaverFile goes), replaced as a whole, keeping its mode.
// A missing file lists nothing. False, with a line on stderr and the file
// untouched, when it cannot be read or written.
bool RemoveVelmoraFromUsersXScreenSaverFile(const XScreenSaverSelection* before, XScreenSaverRemoval* removal);

// The user's ~/.xscreensaver, empty when no home folder is known.
std::string UsersXScreenSaverFile();
