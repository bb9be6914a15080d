/*
 * Turns REGEDIT4 text into a RegistryDocument and back, and holds the lookups and changes made on
 * that document. Parsing walks the lines with one index: a section line selects the current key,
 * value lines add to it, and a hex list moves the index past its continuation lines. Keys and
 * values live in vectors, with hash maps from name to position beside them, so a pointer or
 * reference to an entry holds only until that vector grows. The adding functions check no names or
 * sizes; the parsing code does so before it calls them, and other callers must too. Formatting
 * picks for each value a form that the parser reads back to the same type and bytes.
 */
#include "platform/registry/registry_document.h"

#include "platform/registry/registry.h"

namespace {

constexpr std::string_view HEADER_LINE = "REGEDIT4";
constexpr std::string_view ROOT_PREFIX = "HKEY_CURRENT_USER\\";
constexpr std::string_view TOP_KEY = "SOFTWARE";
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Where the registry's own exporter breaks a hex list, so that lines stay
// within 80 columns including the trailing ",\".
constexpr size_t HEX_LINE_BREAK_COLUMN = 76;

// Independent of the locale. Bytes outside A to Z, those of UTF-8 letters included, pass
// unchanged, so names that differ in the case of a non-ASCII letter are different names.
char FoldAsciiCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool HasLineBreakOrNul(std::string_view text) {
  // The length 3 is given because a view made from the bare literal would end at its leading NUL
  // and search for nothing.
  return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to 8 hex digits (the whole of `digits`) as a 32-bit number.
bool ParseHexNumber(std::string_view digits, uint32_t* number) {
  // Eight digits fill 32 bits exactly; a ninth would shift the first one out unnoticed.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t result = 0;
  for (char c : digits) {
    int digit = HexDigitValue(c);
    if (digit < 0) return false;
    result = result << 4 | static_cast<uint32_t>(digit);
  }
  *number = result;
  return true;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// Lines split at LF, each without the CR of a CRLF end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The views point into `text`, which must outlive them. A final LF adds no empty line:
  // "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Reads a quoted string that starts at line[*position]: its bytes are kept as
// they are except the escapes \\ and \", and it never holds NUL or CR, which the
// writer keeps out of quotes. Leaves *position after the closing quote.
bool ParseQuoted(std::string_view line, size_t* position, std::string* text) {
  // Skips the opening quote, which the caller has already seen. On failure *position is unchanged,
  // but *text may hold part of the string.
  size_t i = *position + 1;
  text->clear();
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      *position = i + 1;
      return true;
    }
    if (c == '\0' || c == '\r') return false;
    if (c == '\\') {
      if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"')) return false;
      c = line[++i];
    }
    text->push_back(c);
    ++i;
  }
  return false;
}

// Reads comma-separated two-digit hex bytes starting at `rest`, following
// continuation lines from lines[*lineIndex + 1] on. Leaves *lineIndex at the
// last line used.
bool ParseHexList(std::string_view rest, const std::vector<std::string_view>& lines, size_t* lineIndex,
                  std::string* bytes) {
  std::string joined;
  // The pieces are joined before any byte is read, so "01,\" followed by "  02" becomes "01,02". A
  // backslash on the last line of the text has nothing to continue with and fails.
  while (!rest.empty() && rest.back() == '\\') {
    rest.remove_suffix(1);
    joined.append(rest);
    if (++*lineIndex >= lines.size()) return false;
    rest = WithoutLeadingBlanks(lines[*lineIndex]);
  }
  joined.append(rest);
  bytes->clear();
  // An empty list is a value of zero bytes, which AppendValueLine writes as a bare "hex:" or
  // "hex(N):".
  if (joined.empty()) return true;
  // A list of n bytes takes 3n - 1 characters, so the remainder must be 2 and the quotient plus
  // one is n: "01,02" has 5 characters, 5 / 3 + 1 = 2 bytes. A trailing comma makes the length a
  // multiple of 3 and is refused here.
  if (joined.size() % 3 != 2 || joined.size() / 3 + 1 > REGISTRY_MAX_VALUE_SIZE) return false;
  for (size_t i = 0; i < joined.size(); i += 3) {
    int high = HexDigitValue(joined[i]);
    int low = HexDigitValue(joined[i + 1]);
    if (high < 0 || low < 0 || (i + 2 < joined.size() && joined[i + 2] != ',')) return false;
    bytes->push_back(static_cast<char>(high << 4 | low));
  }
  return true;
}

// Reads what follows the "=" of a value line.
bool ParseValueData(std::string_view rest, const std::vector<std::string_view>& lines, size_t* lineIndex,
                    uint32_t* type, std::string* data) {
  if (!rest.empty() && rest[0] == '"') {
    size_t end = 0;
    // The text must stay below the size limit, not just within it, because the terminator added
    // next counts as data. Anything after the closing quote, even a blank, fails the line.
    if (!ParseQuoted(rest, &end, data) || end != rest.size() || data->size() >= REGISTRY_MAX_VALUE_SIZE) {
      return false;
    }
    data->push_back('\0');
    *type = REG_SZ;
    return true;
  }
  if (rest.starts_with("dword:")) {
    uint32_t number = 0;
    std::string_view digits = rest.substr(6);
    // The length is checked here because ParseHexNumber also takes shorter numbers.
    if (digits.size() != 8 || !ParseHexNumber(digits, &number)) return false;
    data->clear();
    // The digits show the number high byte first while the data holds it low byte first:
    // "dword:00000102" becomes the bytes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) data->push_back(static_cast<char>(number >> shift & 0xff));
    *type = REG_DWORD;
    return true;
  }
  if (rest.starts_with("hex:")) {
    *type = REG_BINARY;
    return ParseHexList(rest.substr(4), lines, lineIndex, data);
  }
  if (rest.starts_with("hex(")) {
    size_t close = rest.find("):");
    // "hex():" fails here, as ParseHexNumber refuses an empty number. Types with a form of their
    // own are accepted too, such as hex(1) or hex(4), and their data may have any length up to the
    // limit.
    if (close == std::string_view::npos || !ParseHexNumber(rest.substr(4, close - 4), type)) return false;
    return ParseHexList(rest.substr(close + 2), lines, lineIndex, data);
  }
  return false;
}

// The position of the key of that path in document.keys; keys.size() when none.
size_t KeyIndex(const RegistryDocument& document, std::string_view path) {
  const auto found = document.keyPositions.find(path);
  return found != document.keyPositions.end() ? found->second : document.keys.size();
}

bool ParseSectionLine(std::string_view line, RegistryDocument* document, RegistryKey** current) {
  if (line.size() < 2 || line.back() != ']') return false;
  std::string_view name = line.substr(1, line.size() - 2);
  if (!StartsWithIgnoringAsciiCase(name, ROOT_PREFIX)) return false;
  std::string_view path = name.substr(ROOT_PREFIX.size());
  // AddRegistryKey requires a valid path, so the check must come first.
  if (!IsValidRegistryKeyPath(path)) return false;
  *current = &AddRegistryKey(*document, path);
  return true;
}

bool ParseValueLine(const std::vector<std::string_view>& lines, size_t* lineIndex, RegistryKey* current) {
  std::string_view line = lines[*lineIndex];
  std::string name;
  size_t position = 1;  // after the "@" of the default value
  if (line[0] == '"') {
    position = 0;
    if (!ParseQuoted(line, &position, &name)) return false;
  }
  // A value line before the first section has no key to belong to and makes the whole text
  // unreadable.
  if (current == nullptr || !IsValidRegistryValueName(name)) return false;
  if (position >= line.size() || line[position] != '=') return false;
  uint32_t type = 0;
  std::string data;
  if (!ParseValueData(line.substr(position + 1), lines, lineIndex, &type, &data)) return false;
  SetRegistryValue(*current, name, type, data);
  return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendHexByte(std::string& out, unsigned char byte) {
  out.push_back(HEX_DIGITS[byte >> 4]);
  out.push_back(HEX_DIGITS[byte & 0xf]);
}

// A string value can be written in quotes when its data is text with exactly
// one terminator, at the end, and no line break.
bool IsQuotableString(const RegistryValue& value) {
  std::string_view data = value.data;
  // Text without a terminator, with a NUL inside or with a line break would not survive quoting,
  // so such a REG_SZ is written as hex(1) with its exact bytes.
  return value.type == REG_SZ && !data.empty() && data.back() == '\0' &&
         !HasLineBreakOrNul(data.substr(0, data.size() - 1));
}

void AppendValueLine(std::string& out, const RegistryValue& value) {
  size_t lineStart = out.size();
  if (value.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(out, value.name);
  }
  out.push_back('=');
  if (IsQuotableString(value)) {
    AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    out.append("dword:");
    // Goes from the last byte to the first, the reverse of the order ParseValueData stores them
    // in. A REG_DWORD whose data is not four bytes long takes the hex(4) form below instead.
    for (int i = 3; i >= 0; --i) AppendHexByte(out, static_cast<unsigned char>(value.data[i]));
  } else {
    if (value.type == REG_BINARY) {
      out.append("hex:");
    } else {
      out.append("hex(");
      // Drops leading zeros but keeps the last digit: type 7 gives "7", 0x10 gives "10" and 0
      // gives "0".
      bool digitSeen = false;
      for (int shift = 28; shift >= 0; shift -= 4) {
        unsigned digit = value.type >> shift & 0xf;
        digitSeen = digitSeen || digit != 0 || shift == 0;
        if (digitSeen) out.push_back(HEX_DIGITS[digit]);
      }
      out.append("):");
    }
    // The name and prefix count towards the first line's width. After a long name the list can
    // therefore break behind its first byte.
    size_t column = out.size() - lineStart;
    for (size_t i = 0; i < value.data.size(); ++i) {
      AppendHexByte(out, static_cast<unsigned char>(value.data[i]));
      // Leaves before the comma and the line break, since ParseHexList accepts neither after the
      // last byte.
      if (i + 1 == value.data.size()) break;
      out.push_back(',');
      column += 3;
      // A continuation line starts at column 2 and gains 3 per byte, so it breaks after 25 bytes
      // at column 77, and the backslash makes it 78.
      if (column >= HEX_LINE_BREAK_COLUMN) {
        out.append("\\\n  ");
        column = 2;
      }
    }
  }
  out.push_back('\n');
}

}  // namespace

// FNV-1a over the folded bytes.
size_t AsciiCaseInsensitiveHash::operator()(std::string_view name) const {
  uint64_t hash = 14695981039346656037u;
  for (char c : name) {
    // Folding here must match AsciiCaseInsensitiveEqual: names that compare equal have to hash
    // alike, or the maps would miss them.
    hash ^= static_cast<unsigned char>(FoldAsciiCase(c));
    hash *= 1099511628211u;
  }
  return static_cast<size_t>(hash);
}

bool AsciiCaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualIgnoringAsciiCase(a, b);
}

bool IsValidRegistryKeyPath(std::string_view path) {
  if (!StartsWithIgnoringAsciiCase(path, TOP_KEY)) return false;
  // Refuses names that merely begin like the top key, such as "SOFTWARE2".
  if (path.size() > TOP_KEY.size() && path[TOP_KEY.size()] != '\\') return false;
  size_t start = TOP_KEY.size() + 1;
  // For "SOFTWARE" alone, start is 9 and the size 8, so the loop is skipped. For "SOFTWARE\" both
  // are 9, and the empty name after the backslash is refused, as is one between two backslashes.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty() || name.size() > REGISTRY_MAX_KEY_NAME_LENGTH || HasLineBreakOrNul(name)) return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

bool IsValidRegistryValueName(std::string_view name) {
  return name.size() <= REGISTRY_MAX_VALUE_NAME_LENGTH && !HasLineBreakOrNul(name);
}

const RegistryKey* FindRegistryKey(const RegistryDocument& document, std::string_view path) {
  size_t index = KeyIndex(document, path);
  return index < document.keys.size() ? &document.keys[index] : nullptr;
}

bool RegistryKeyIsPresent(const RegistryDocument& document, std::string_view path) {
  // The top key counts as present even without an entry, which also ends the recursion in
  // AddRegistryKey.
  return EqualIgnoringAsciiCase(path, TOP_KEY) || FindRegistryKey(document, path) != nullptr;
}

RegistryKey& AddRegistryKey(RegistryDocument& document, std::string_view path) {
  size_t index = KeyIndex(document, path);
  // An existing key is returned as it is, with its values and spelling, which is how repeated
  // sections merge.
  if (index < document.keys.size()) return document.keys[index];
  std::string storedPath(path);
  size_t separator = path.rfind('\\');
  if (separator != std::string_view::npos) {
    // A new key is named after its parent as the parent is spelled.
    std::string_view parentPath = path.substr(0, separator);
    // Adding "SOFTWARE\A\B" to an empty document first adds "SOFTWARE\A" and stops there, so
    // parents precede their children in the list.
    if (!RegistryKeyIsPresent(document, parentPath)) AddRegistryKey(document, parentPath);
    // Null only when the parent is the top key without an entry; the path then keeps the caller's
    // spelling. Otherwise, with "SOFTWARE\Ab" stored, adding "software\AB\C" stores
    // "SOFTWARE\Ab\C".
    if (const RegistryKey* parent = FindRegistryKey(document, parentPath)) {
      storedPath = parent->path + std::string(path.substr(separator));
    }
  }
  // The position is the list's size before the key is appended, so this must come before
  // push_back.
  document.keyPositions.emplace(storedPath, document.keys.size());
  document.keys.push_back(RegistryKey{storedPath, {}, {}});
  return document.keys.back();
}

const RegistryValue* FindRegistryValue(const RegistryKey& key, std::string_view name) {
  const auto found = key.valuePositions.find(name);
  return found != key.valuePositions.end() ? &key.values[found->second] : nullptr;
}

void SetRegistryValue(RegistryKey& key, std::string_view name, uint32_t type, std::string_view data) {
  // For a name already there, in whatever case, emplace changes nothing and yields the old
  // position. The first spelling and the place in the list stay, and only type and data are
  // replaced.
  const auto [position, added] = key.valuePositions.emplace(std::string(name), key.values.size());
  if (added) {
    key.values.push_back(RegistryValue{std::string(name), type, std::string(data)});
    return;
  }
  RegistryValue& value = key.values[position->second];
  value.type = type;
  value.data = data;
}

bool ParseRegistryText(std::string_view text, RegistryDocument* document) {
  *document = RegistryDocument();
  if (text.empty()) return true;
  std::vector<std::string_view> lines = SplitLines(text);
  // The text is not empty, so there is a first line. It must match exactly, case included.
  if (lines[0] != HEADER_LINE) return false;
  // Keys are added only at section lines, which also replace `current`, so it
  // never points into storage that has moved.
  RegistryKey* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Only a ";" in the first column starts a comment; an indented comment, section or value fails
    // the parse.
    if (IsBlankLine(line) || line[0] == ';') continue;
    bool parsed = false;
    if (line[0] == '[') {
      parsed = ParseSectionLine(line, document, &current);
    } else if (line[0] == '"' || line[0] == '@') {
      // Passes the loop's own index, so a wrapped hex list leaves it on its last line and the loop
      // goes on after that.
      parsed = ParseValueLine(lines, &i, current);
    }
    // One bad line discards everything read so far, so a caller gets the whole document or an
    // empty one.
    if (!parsed) {
      *document = RegistryDocument();
      return false;
    }
  }
  return true;
}

std::string FormatRegistryText(const RegistryDocument& document) {
  std::string out(HEADER_LINE);
  out.push_back('\n');
  // List order puts parents before children. A top key without an entry gets no section, and a
  // document without keys gives just the header line.
  for (const RegistryKey& key : document.keys) {
    out.append("\n[");
    out.append(ROOT_PREFIX);
    out.append(key.path);
    out.append("]\n");
    for (const RegistryValue& value : key.values) AppendValueLine(out, value);
  }
  return out;
}
