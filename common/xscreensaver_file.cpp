#include "common/xscreensaver_file.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "platform/system/system.h"

// The file is an X resource file: "name: value" lines, a line ending in an
// odd number of backslashes continued on the next, '#' and '!' starting
// comments. The programs list is one such value whose entries end with the
// two characters "\n"; an entry reads [-] [visual:] ["pretty name"] command,
// the '-' marking one the user switched off, and xscreensaver runs the command
// through /bin/sh. Entries that are only blanks do not count.

namespace {

constexpr char ENTRY_NAME[] = "Velmora";
constexpr char PROGRAM_FILE_NAME[] = "Velmora.scr";

// A logical line that sets a resource.
struct ResourceLine {
  size_t colon;       // the ':' after the resource's name
  size_t valueStart;  // the value's first character after the blanks
  size_t end;         // the line feed that ends the logical line, or the text's end
};

// One entry of the programs list, as positions in the text: its first and
// one past its last character that are neither blanks nor line continuations.
struct ProgramEntry {
  size_t start;
  size_t end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t LogicalLineEnd(std::string_view text, size_t start) {
  size_t searchFrom = start;
  while (true) {
    const size_t lineFeed = text.find('\n', searchFrom);
    if (lineFeed == std::string_view::npos) return text.size();
    size_t backslashes = 0;
    while (backslashes < lineFeed && text[lineFeed - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return lineFeed;
    searchFrom = lineFeed + 1;
  }
}

// The last line that sets `name` (written bare or as "*name", as in the
// app-defaults file): the one that takes effect.
bool FindResource(std::string_view text, std::string_view name, ResourceLine* found) {
  bool any = false;
  for (size_t start = 0; start < text.size();) {
    const size_t end = LogicalLineEnd(text, start);
    size_t position = start;
    while (position < end && IsBlank(text[position])) ++position;
    if (position < end && text[position] == '*') ++position;
    if (text.substr(position, end - position).starts_with(name)) {
      position += name.size();
      while (position < end && IsBlank(text[position])) ++position;
      if (position < end && text[position] == ':') {
        size_t valueStart = position + 1;
        while (valueStart < end && IsBlank(text[valueStart])) ++valueStart;
        *found = {position, valueStart, end};
        any = true;
      }
    }
    start = end + 1;
  }
  return any;
}

// The entry's text as xscreensaver reads it: without line continuations.
std::string EntryText(std::string_view text, const ProgramEntry& entry) {
  std::string joined;
  for (size_t i = entry.start; i < entry.end; ++i) {
    if (text[i] == '\\' && i + 1 < entry.end && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    joined.push_back(text[i]);
  }
  return joined;
}

// Every entry of the list with something in it, in order; and whether the
// last one lacks its closing "\n".
std::vector<ProgramEntry> ProgramEntries(std::string_view text, const ResourceLine& list, bool* lastUnterminated) {
  std::vector<ProgramEntry> entries;
  *lastUnterminated = false;
  // Inside the logical line every line feed follows its continuation
  // backslash, and the scan below never splits the two.
  auto addEntry = [&](size_t start, size_t end, bool terminated) {
    while (start < end) {
      if (IsBlank(text[start])) {
        start += 1;
      } else if (text[start] == '\\' && start + 1 < end && text[start + 1] == '\n') {
        start += 2;
      } else {
        break;
      }
    }
    while (end > start) {
      if (IsBlank(text[end - 1])) {
        end -= 1;
      } else if (text[end - 1] == '\n' && end - start >= 2) {
        end -= 2;
      } else {
        break;
      }
    }
    if (start < end) entries.push_back({start, end});
    *lastUnterminated = !terminated && start < end;
  };
  size_t entryStart = list.valueStart;
  size_t position = list.valueStart;
  while (position < list.end) {
    if (text[position] != '\\' || position + 1 >= list.end) {
      ++position;
      continue;
    }
    if (text[position + 1] == 'n') {
      addEntry(entryStart, position, true);
      entryStart = position + 2;
    }
    position += 2;
  }
  addEntry(entryStart, list.end, false);
  return entries;
}

std::string_view TrimmedLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Ours when it carries our name, or when its command starts a Velmora.scr,
// quoted or not, wherever it lies.
bool IsVelmoraEntry(std::string_view entry) {
  entry = TrimmedLeft(entry);
  if (entry.starts_with('-')) entry = TrimmedLeft(entry.substr(1));
  const std::string_view firstWord = entry.substr(0, entry.find_first_of(" \t"));
  if (firstWord.ends_with(':') && !firstWord.starts_with('"')) entry = TrimmedLeft(entry.substr(firstWord.size()));
  if (entry.starts_with('"')) {
    const size_t closingQuote = entry.find('"', 1);
    if (closingQuote == std::string_view::npos) return false;
    if (entry.substr(1, closingQuote - 1) == ENTRY_NAME) return true;
    entry = TrimmedLeft(entry.substr(closingQuote + 1));
  }
  std::string program;
  for (const char c : entry.substr(0, entry.find_first_of(" \t"))) {
    if (c != '\'' && c != '"') program.push_back(c);
  }
  return program == PROGRAM_FILE_NAME || program.ends_with(std::string("/") + PROGRAM_FILE_NAME);
}

// Whether the shell and xscreensaver's own reading take every character of
// the path literally: letters, digits and "/._-+".
bool IsPlainPath(const std::string& path) {
  return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+", c) != nullptr;
  });
}

// Our entry. A plain path is written bare: xscreensaver's settings program
// looks for the command's first word as a file, quotes and all, and lists an
// entry it cannot find as not installed. Any other path goes in single quotes
// for /bin/sh (a quote within it closes them, stands in double quotes and
// opens them again): the daemon runs it right, though the settings program
// greys it out. A backslash or a control character cannot be written safely:
// the file's own syntax reads "\n" and a line's final backslash before the
// shell sees the command.
bool VelmoraEntry(const std::string& programPath, std::string* entry) {
  std::string command = programPath;
  if (!IsPlainPath(programPath)) {
    command = "'";
    for (const char c : programPath) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (c == '\\' || byte < 0x20 || byte == 0x7F) return false;
      command += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
    }
    command += "'";
  }
  *entry = std::string("GL: \"") + ENTRY_NAME + "\"  " + command + " --root";
  return true;
}

// Sets the value of the resource to `value`, or adds a line for it at the end
// of the text, which ends in a line feed.
void SetResourceValue(std::string* text, std::string_view name, const std::string& value) {
  ResourceLine line;
  if (FindResource(*text, name, &line)) {
    text->replace(line.valueStart, line.end - line.valueStart, value);
    return;
  }
  *text += std::string(name) + ":\t" + value + "\n";
}

// The user's file into *text (empty when missing). False, with a line on
// stderr, when it cannot be read or is too large to be one.
bool ReadUsersFile(const std::string& userFile, std::string* text, bool* existed) {
  const FileReadResult read = ReadFileUpTo(userFile, XSCREENSAVER_FILE_MAX_SIZE, text);
  if (read == FileReadResult::Unreadable) {
    std::fprintf(stderr, "Cannot read %s: %s\n", userFile.c_str(), std::strerror(errno));
    return false;
  }
  if (read == FileReadResult::TooLarge) {
    std::fprintf(stderr, "Cannot read %s: it is larger than %zu bytes\n", userFile.c_str(),
                 XSCREENSAVER_FILE_MAX_SIZE);
    return false;
  }
  *existed = read == FileReadResult::Read;
  return true;
}

// The value of the resource as it stands, without the blanks that end it;
// empty when the text sets none.
std::string ResourceValue(std::string_view text, std::string_view name) {
  ResourceLine line;
  if (!FindResource(text, name, &line)) return "";
  size_t end = line.end;
  while (end > line.valueStart && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(line.valueStart, end - line.valueStart));
}

// The value given, or the resource's line taken out of the text when it is
// empty.
void RestoreResourceValue(std::string* text, std::string_view name, const std::string& value) {
  if (!value.empty()) {
    SetResourceValue(text, name, value);
    return;
  }
  ResourceLine line;
  if (!FindResource(*text, name, &line)) return;
  size_t start = line.colon;
  while (start > 0 && (*text)[start - 1] != '\n') --start;
  text->erase(start, std::min(line.end + 1, text->size()) - start);
}

// The positions in the list of the entries of ours, in order; none when the
// text has no list.
std::vector<ProgramEntry> VelmoraEntries(std::string_view text, std::vector<size_t>* indices) {
  std::vector<ProgramEntry> ours;
  ResourceLine list;
  if (!FindResource(text, "programs", &list)) return ours;
  bool lastUnterminated = false;
  const std::vector<ProgramEntry> entries = ProgramEntries(text, list, &lastUnterminated);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsVelmoraEntry(EntryText(text, entries[i]))) {
      ours.push_back(entries[i]);
      indices->push_back(i);
    }
  }
  return ours;
}

// A selected index as xscreensaver writes it: decimal digits alone.
bool ParseIndex(const std::string& text, size_t* index) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *index);
  return error == std::errc() && end == text.data() + text.size();
}

// The index once the entries of ours before it are gone.
std::string IndexWithout(const std::string& selected, const std::vector<size_t>& removed) {
  size_t index = 0;
  if (!ParseIndex(selected, &index)) return selected;
  const size_t before = std::count_if(removed.begin(), removed.end(), [&](size_t i) { return i < index; });
  return std::to_string(index - before);
}

}  // namespace

bool AddVelmoraToXScreenSaverText(std::string* text, std::string_view systemDefaults, const std::string& programPath,
                                  XScreenSaverChoice choice) {
  std::string entry;
  if (!VelmoraEntry(programPath, &entry)) return false;
  // A last line without its line feed gets one, so that lines can follow
  // it and a backslash ending it cannot swallow what follows.
  std::string result = *text;
  if (!result.empty() && result.back() != '\n') result.push_back('\n');
  ResourceLine list;
  if (!FindResource(result, "programs", &list)) {
    ResourceLine defaultList;
    const bool hasDefaults = FindResource(systemDefaults, "programs", &defaultList);
    result += "programs:";
    if (hasDefaults) result += systemDefaults.substr(defaultList.colon + 1, defaultList.end - defaultList.colon - 1);
    result += "\n";
    FindResource(result, "programs", &list);
  }

  bool lastUnterminated = false;
  const std::vector<ProgramEntry> entries = ProgramEntries(result, list, &lastUnterminated);
  size_t selected = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsVelmoraEntry(EntryText(result, entries[i]))) {
      selected = i;
      break;
    }
  }
  if (selected < entries.size() && choice == XScreenSaverChoice::KeepTheUsers) return true;
  if (selected < entries.size()) {
    result.replace(entries[selected].start, entries[selected].end - entries[selected].start, entry);
  } else {
    // A new line of its own at the end of the list, continuing the line
    // before; a list whose last line continues to the end of the file has
    // no line feed of its own to end ours.
    const bool lineBreakNeeded = lastUnterminated || result[list.end - 1] != '\n';
    const bool endsTheFile = list.end == result.size();
    result.insert(list.end, std::string(lastUnterminated ? "\\n" : "") + (lineBreakNeeded ? "\\\n" : "") + "  " +
                                entry + " \\n" + (endsTheFile ? "\n" : ""));
  }
  if (choice == XScreenSaverChoice::SelectVelmora) {
    SetResourceValue(&result, "mode", "one");
    SetResourceValue(&result, "selected", std::to_string(selected));
  }
  *text = result;
  return true;
}

bool AddVelmoraToXScreenSaverFile(const std::string& userFile, const std::string& systemDefaultsFile,
                                  const std::string& programPath, XScreenSaverChoice choice) {
  std::string text;
  bool existed = false;
  if (!ReadUsersFile(userFile, &text, &existed)) return false;
  // Defaults that cannot be read give no programs list to start from.
  std::string systemDefaults;
  if (!systemDefaultsFile.empty()) ReadFileUpTo(systemDefaultsFile, XSCREENSAVER_FILE_MAX_SIZE, &systemDefaults);

  const std::string original = text;
  if (!AddVelmoraToXScreenSaverText(&text, systemDefaults, programPath, choice)) {
    std::fprintf(stderr, "Cannot name %s in %s: a backslash or a control character in the path\n",
                 programPath.c_str(), userFile.c_str());
    return false;
  }
  if (existed && text == original) return true;
  if (ReplaceWholeFile(userFile, {text}, 0644, ReplacedFileMode::KeepExisting) != FileReplaceResult::Replaced) {
    std::fprintf(stderr, "Cannot write %s: %s\n", userFile.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

bool AddVelmoraToUsersXScreenSaverFile(const std::string& programPath, XScreenSaverChoice choice) {
  const std::string userFile = UsersXScreenSaverFile();
  if (userFile.empty()) return false;
  std::string systemDefaultsFile;
  for (const char* candidate : XSCREENSAVER_SYSTEM_DEFAULTS_FILES) {
    if (access(candidate, R_OK) == 0) {
      systemDefaultsFile = candidate;
      break;
    }
  }
  return AddVelmoraToXScreenSaverFile(userFile, systemDefaultsFile, programPath, choice);
}

XScreenSaverSelection ReadXScreenSaverSelection(std::string_view text) {
  return {ResourceValue(text, "mode"), ResourceValue(text, "selected")};
}

bool XScreenSaverRunsVelmora(std::string_view text) {
  std::vector<size_t> indices;
  VelmoraEntries(text, &indices);
  const XScreenSaverSelection selection = ReadXScreenSaverSelection(text);
  size_t selected = 0;
  return !indices.empty() && selection.mode == "one" && ParseIndex(selection.selected, &selected) &&
         selected == indices.front();
}

XScreenSaverRemoval RemoveVelmoraFromXScreenSaverText(std::string* text, const XScreenSaverSelection* before) {
  std::vector<size_t> indices;
  const std::vector<ProgramEntry> ours = VelmoraEntries(*text, &indices);
  if (ours.empty()) return XScreenSaverRemoval::NoEntry;
  const bool runsOurs = XScreenSaverRunsVelmora(*text);
  const XScreenSaverSelection now = ReadXScreenSaverSelection(*text);
  std::string result = *text;
  // From the last, so that the positions of the others hold.
  for (auto entry = ours.rbegin(); entry != ours.rend(); ++entry) {
    size_t start = entry->start;
    while (start > 0 && IsBlank(result[start - 1])) --start;
    if (start >= 2 && result[start - 1] == '\n' && result[start - 2] == '\\') start -= 2;
    size_t end = entry->end;
    while (end < result.size() && IsBlank(result[end])) ++end;
    if (result.compare(end, 2, "\\n") == 0) end += 2;
    result.erase(start, end - start);
  }
  const bool restore = runsOurs && before != nullptr;
  if (restore) {
    RestoreResourceValue(&result, "mode", before->mode);
    RestoreResourceValue(&result, "selected", IndexWithout(before->selected, indices));
  } else if (!now.selected.empty()) {
    const std::string moved = IndexWithout(now.selected, indices);
    if (moved != now.selected) SetResourceValue(&result, "selected", moved);
  }
  *text = result;
  return restore ? XScreenSaverRemoval::SelectionRestored : XScreenSaverRemoval::Removed;
}

std::string UsersXScreenSaverFile() {
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.xscreensaver";
}

bool RemoveVelmoraFromUsersXScreenSaverFile(const XScreenSaverSelection* before, XScreenSaverRemoval* removal) {
  *removal = XScreenSaverRemoval::NoEntry;
  const std::string userFile = UsersXScreenSaverFile();
  std::string text;
  bool existed = false;
  if (userFile.empty() || !ReadUsersFile(userFile, &text, &existed)) return false;
  const XScreenSaverRemoval done = RemoveVelmoraFromXScreenSaverText(&text, before);
  if (done == XScreenSaverRemoval::NoEntry) return true;
  if (ReplaceWholeFile(userFile, {text}, 0644, ReplacedFileMode::KeepExisting) != FileReplaceResult::Replaced) {
    std::fprintf(stderr, "Cannot write %s: %s\n", userFile.c_str(), std::strerror(errno));
    return false;
  }
  *removal = done;
  return true;
}
