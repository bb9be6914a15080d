// velmora-encode-text CODEPAGE INPUT OUTPUT: turns one of our UTF-8 text
// sources into the Windows text file the installer carries: the code page's
// bytes (1251 or 1252) and carriage return + line feed at every line end.
// Used while building; a character the code page cannot hold stops the build
// instead of reaching a user as a question mark.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/codepage.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "velmora-encode-text: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "1251") != 0 && std::strcmp(argv[1], "1252") != 0)) {
    return Fail("usage: velmora-encode-text 1251|1252 INPUT OUTPUT");
  }
  const CodePage& page = std::strcmp(argv[1], "1251") == 0 ? WINDOWS_1251 : WINDOWS_1252;
  std::ifstream input(argv[2], std::ios::binary);
  if (!input) return Fail(std::string("cannot read ") + argv[2]);
  std::ostringstream source;
  source << input.rdbuf();

  std::string windowsLines;
  for (const char c : source.str()) {
    if (c == '\r') return Fail(std::string(argv[2]) + " must end its lines with a line feed alone");
    if (c == '\n') windowsLines.push_back('\r');
    windowsLines.push_back(c);
  }
  std::string encoded;
  if (!Utf8ToCodePage(page, windowsLines, &encoded)) {
    return Fail(std::string(argv[2]) + " holds a character that Windows-" + argv[1] +
                " cannot store, or is not UTF-8");
  }
  std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
  output << encoded;
  output.close();
  if (!output) {
    std::remove(argv[3]);
    return Fail(std::string("cannot write ") + argv[3]);
  }
  return 0;
}
