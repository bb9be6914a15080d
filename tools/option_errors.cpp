#include "tools/option_errors.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

bool OptionError(const char* program, const char* what, const char* value, std::string* error) {
  *error = std::string(program) + ": " + what;
  if (value != nullptr) *error += ": " + Quoted(value);
  return false;
}

bool RefusedOption(const char* program, int code, const char* argument, const option* longOptions,
                   std::string* error) {
  if (code == ':') return OptionError(program, "missing value after", argument, error);
  for (const option* o = longOptions; o->name != nullptr && optopt != 0; ++o) {
    if (o->val == optopt) return OptionError(program, "option takes no value", argument, error);
  }
  if (optopt != 0) {
    // A short option's letter, which may sit inside a group like -xyz.
    const char letter[] = {'-', static_cast<char>(optopt), '\0'};
    return OptionError(program, "unknown option", letter, error);
  }
  // A name that begins some option's name and was still refused begins more
  // than one.
  const std::string_view typed = argument + 2;
  const std::string_view name = typed.substr(0, typed.find('='));
  for (const option* o = longOptions; o->name != nullptr && !name.empty(); ++o) {
    if (std::string_view(o->name).starts_with(name)) return OptionError(program, "ambiguous option", argument, error);
  }
  return OptionError(program, "unknown option", argument, error);
}

bool ParseIntegerOption(std::string_view text, int low, int high, int* value) {
  int parsed = 0;
  const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (failure != std::errc() || stop != text.data() + text.size() || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}
