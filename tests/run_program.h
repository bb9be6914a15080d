// Runs a program of this build as a user or a script meets it: a process of
// its own, its output and error captured, its exit status.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

struct ProcessResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;
};

inline std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// This process's environment with the "NAME=value" entries of `environment`
// set over it, as a child's envp holds it.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const bool overridden = std::any_of(environment.begin(), environment.end(), [&](const std::string& set) {
      return entry.starts_with(std::string_view(set).substr(0, set.find('=') + 1));
    });
    if (!overridden) envStrings.emplace_back(entry);
  }
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  return envStrings;
}

// What posix_spawn takes to run VELMORA_BIN_DIR/`program` (a program of the
// system when its path is absolute) with the arguments under
// ChildEnvironment; filled in place, as argv and envp point into the strings
// beside them.
struct SpawnCommand {
  std::string path;
  std::vector<std::string> envStrings;
  std::vector<char*> argv, envp;
};

inline void PrepareSpawn(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, SpawnCommand* command) {
  command->path = program.starts_with('/') ? program : std::string(VELMORA_BIN_DIR) + "/" + program;
  command->argv = {command->path.data()};
  for (const std::string& a : args) command->argv.push_back(const_cast<char*>(a.c_str()));
  command->argv.push_back(nullptr);
  command->envStrings = ChildEnvironment(environment);
  for (std::string& e : command->envStrings) command->envp.push_back(e.data());
  command->envp.push_back(nullptr);
}

// Starts the program as PrepareSpawn has it, its standard error into the
// file `errPath`, and gives its process id (-1 when it could not start) for
// the caller to signal and wait for.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment, const std::string& errPath) {
  SpawnCommand command;
  PrepareSpawn(program, args, environment, &command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, command.path.c_str(), &actions, nullptr, command.argv.data(), command.envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Sends `signal` to a child that was started; false, with nothing sent, for
// one that never started, whose id is then -1: kill(-1, ...) would signal
// every process this user may signal, for root every process of the machine.
inline bool SignalChild(pid_t pid, int signal) { return pid > 0 && kill(pid, signal) == 0; }

// Runs the program as PrepareSpawn finds it with the arguments, under this
// process's environment with the "NAME=value" entries of `environment` set
// over it.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {}) {
  SpawnCommand command;
  PrepareSpawn(program, args, environment, &command);
  int outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid;
  ProcessResult run;
  const int spawned =
      posix_spawn(&pid, command.path.c_str(), &actions, nullptr, command.argv.data(), command.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  EXPECT_EQ(spawned, 0) << command.path;
  if (spawned == 0) {
    run.out = ReadAllFrom(outPipe[0]);  // small outputs: the pipes never fill
    run.err = ReadAllFrom(errPipe[0]);
    int status;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return run;
}
