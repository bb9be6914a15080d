// Pictures kept by the Windows tests for people to look at: a frame or a
// window as it is on the screen, written as a 24-bit BMP file, which any
// viewer opens and which needs no compressor in the Windows build.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/bmp_file_bytes.h"

// Writes width x height pixels, red, green, blue and a fourth byte each, rows
// from the top down, as a BMP file at `path`; false when it cannot be written.
inline bool WriteBmpPicture(const std::filesystem::path& path, int width, int height,
                            const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> pixels;
  const int padding = (4 - width * 3 % 4) % 4;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      pixels.insert(pixels.end(), {p[2], p[1], p[0]});
    }
    pixels.insert(pixels.end(), padding, 0);
  }
  const std::vector<unsigned char> bytes = BmpFileBytes(width, height, pixels);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

// The screen's pixels in the rectangle, in the virtual screen's coordinates,
// as the display shows them now (every program's windows, and the desktop
// where none is): red, green, blue and a fourth byte each, rows from the top
// down; empty when they cannot be read.
inline std::vector<unsigned char> ScreenPixels(int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (bitmap != nullptr) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(memory, previous);
  }
  std::vector<unsigned char> rgba;
  if (copied) {
    // The section holds blue, green, red, unused.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const unsigned char* bgrx = static_cast<const unsigned char*>(bits);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = bgrx[i + 2];
      rgba[i + 1] = bgrx[i + 1];
      rgba[i + 2] = bgrx[i];
    }
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return rgba;
}

// The window's inside as the screen shows it now: copied from the screen
// rather than asked to print itself, so that what a user would see is what is
// kept, each control as it drew itself. The frame and caption are left out:
// under Wine with no window manager on the display nobody draws them, and
// the screen there is black. The window's thread finishes painting first.
inline bool WriteWindowPicture(HWND window, const std::filesystem::path& path) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The display shows a window's drawing only when its surface is handed
  // over, a moment after the paint.
  Sleep(300);
  RECT rect;
  if (!GetClientRect(window, &rect)) return false;
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  const std::vector<unsigned char> rgba = ScreenPixels(origin.x, origin.y, rect.right, rect.bottom);
  // One colour all over is the bare screen or a window that never painted,
  // not the window.
  bool drawn = false;
  for (size_t i = 4; i < rgba.size() && !drawn; i += 4) drawn = !std::equal(&rgba[i], &rgba[i] + 3, &rgba[0]);
  return drawn && WriteBmpPicture(path, rect.right, rect.bottom, rgba);
}
