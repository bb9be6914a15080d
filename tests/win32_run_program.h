// Runs a program as a console user meets it on Windows: a process of its own
// whose output and error come through one pipe, read until the program closes
// it, and its exit code.
#pragma once

#include <windows.h>

#include <string>

struct Win32ProgramRun {
  bool started = false;
  int exitCode = -1;  // -1 when it did not end within the wait (it is then ended)
  std::string output;  // standard output and error as they came
};

// `commandLine` as CreateProcessW takes it: the program's quoted path or a
// name it finds on the search path, then the arguments.
inline Win32ProgramRun RunWin32Program(std::wstring commandLine) {
  constexpr DWORD WAIT_FOR_EXIT_MILLISECONDS = 60000;
  Win32ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  // Only the child's end is inherited, so the pipe closes when the child ends.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  run.started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (run.started) {
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &count, nullptr) && count > 0) run.output.append(chunk, count);
    if (WaitForSingleObject(process.hProcess, WAIT_FOR_EXIT_MILLISECONDS) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      run.exitCode = static_cast<int>(code);
    } else {
      TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(readEnd);
  return run;
}
