#include <windows.h>

#include <shellapi.h>

#include "platform/system/system.h"
#include "platform/win32/wide_text.h"

bool OpenWithShell(const std::string& target) {
  std::wstring wideTarget;
  if (!WideFromUtf8(target, &wideTarget)) return false;
  // The shell's answers above 32 are successes; the lower ones are its errors.
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
