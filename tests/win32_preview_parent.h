// The window a settings dialog gives a screen saver's preview, made by a test
// of the Win32 host: a top-level window of the test's own.
#pragma once

#include <windows.h>

// Handles the test's own window messages: a preview's parent must answer the
// messages the child's creation sends it, or the preview waits for ever.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window whose client area has the size, as a settings dialog's preview box.
inline HWND MakePreviewParent(int width, int height) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainWindowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VelmoraPreviewParent";
  RegisterClassW(&windowClass);
  RECT rect{0, 0, width, height};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"VelmoraPreviewParent", L"preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  PumpMessages();
  return window;
}
