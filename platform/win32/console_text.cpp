// platform/system/system.h's console text on Windows. A console shows bytes
// in its own code page (437 or 866 as a rule), in which UTF-8 comes out as
// mojibake; it shows UTF-16 written to it as it is.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

#include "platform/system/system.h"
#include "platform/win32/wide_text.h"

bool WriteUtf8Text(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  std::wstring wide;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode) || !WideFromUtf8(utf8, &wide)) {
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
  }
  // What the C run-time holds yet goes first, in its order.
  std::fflush(stream);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 16384));
    if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}
