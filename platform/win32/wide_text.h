// Our text is UTF-8 in std::string everywhere; Win32 takes UTF-16. These two
// convert at each call into the system and back. Both refuse what does not
// convert exactly (bytes that are not UTF-8, a lone surrogate), so a name is
// never changed on its way through, which the ANSI calls would do silently.
#pragma once

#include <string>
#include <string_view>

// False, with *wide cleared, when `utf8` is not UTF-8. A NUL byte is kept.
bool WideFromUtf8(std::string_view utf8, std::wstring* wide);

// False, with *utf8 cleared, when `wide` holds a lone surrogate.
bool Utf8FromWide(std::wstring_view wide, std::string* utf8);

// For text the system gave us, which a caller shows or passes on: a lone
// surrogate becomes U+FFFD instead of losing the whole text.
std::string Utf8FromSystemText(std::wstring_view wide);
