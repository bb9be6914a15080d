#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

bool WideFromUtf8(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return true;
  if (utf8.size() > INT_MAX) return false;
  const int length = static_cast<int>(utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide->resize(static_cast<size_t>(needed));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide->data(), needed) != needed) {
    wide->clear();
    return false;
  }
  return true;
}

namespace {

bool ConvertWide(std::wstring_view wide, DWORD flags, std::string* utf8) {
  utf8->clear();
  if (wide.empty()) return true;
  if (wide.size() > INT_MAX) return false;
  const int length = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  utf8->resize(static_cast<size_t>(needed));
  if (WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, utf8->data(), needed, nullptr, nullptr) != needed) {
    utf8->clear();
    return false;
  }
  return true;
}

}  // namespace

bool Utf8FromWide(std::wstring_view wide, std::string* utf8) { return ConvertWide(wide, WC_ERR_INVALID_CHARS, utf8); }

std::string Utf8FromSystemText(std::wstring_view wide) {
  std::string utf8;
  ConvertWide(wide, 0, &utf8);
  return utf8;
}
