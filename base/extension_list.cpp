#include "base/extension_list.h"

#include <cstring>

bool ExtensionListHasName(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || name[0] == '\0') return false;
  const size_t length = std::strlen(name);
  // A name may first turn up as the head or tail of a longer one and only later
  // stand on its own, so a miss moves on to the next occurrence.
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == '\0' || at[length] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}
