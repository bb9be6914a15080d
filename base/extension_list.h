// The graphics libraries name what they offer in one string of blank-separated
// extension names, where one name may be the head or tail of another.
#pragma once

// Whether `name` is one of the blank-separated names in `list`: an occurrence
// counts only when it starts the list or follows a blank, and ends the list or
// is followed by one. A null or empty list or name has no names.
bool ExtensionListHasName(const char* list, const char* name);
