// A ~/.xscreensaver as xscreensaver's settings program writes it, shortened:
// what setup meets in a user's home.
#pragma once

inline constexpr char WRITTEN_BY_SETTINGS[] =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "-\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction -root\t\t\t    \\n\\n\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";
