// Playing the user of a real Windows dialog: finding a thread's dialogs and
// message boxes, reading controls, and sending what the system sends when a
// user types or picks a row.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::vector<std::wstring> ListRows(HWND list) {
  std::vector<std::wstring> rows;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring row(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, L'\0');
    row.resize(static_cast<size_t>(
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()))));
    rows.push_back(row);
  }
  return rows;
}

// What a user's pick of a list row sends: the list moves its selection, then
// tells its dialog.
inline void PickRow(HWND dialog, int controlId, int index) {
  const HWND list = GetDlgItem(dialog, controlId);
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(controlId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Keys typed into an edit control, replacing what it holds.
inline void TypeKeys(HWND edit, std::wstring_view keys) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 0);
}

// The first visible dialog window (a dialog or a message box) of the thread
// other than `except`; null when there is none.
inline HWND FindDialogOfThread(DWORD thread, HWND except) {
  struct Search {
    HWND except;
    HWND found;
  } search{except, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM data) -> BOOL {
        Search* search = reinterpret_cast<Search*>(data);
        wchar_t name[16] = L"";
        GetClassNameW(window, name, 16);
        if (window == search->except || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for `check` to hold, up to 30 s.
template <typename Check>
bool WaitUntil(Check check) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline HWND WaitForDialogOfThread(DWORD thread, HWND except) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindDialogOfThread(thread, except)) != nullptr; });
  return found;
}

// Every text a dialog or message box shows in its static controls: a
// message box's message, a folder picker's title.
inline std::wstring StaticTexts(HWND box) {
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t name[16] = L"";
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"Static") *reinterpret_cast<std::wstring*>(data) += WindowText(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}
