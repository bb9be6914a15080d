#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/system/system.h"

extern char** environ;

namespace {

// Openers that were started and not yet waited for. Nobody waits for one to
// finish (a browser may stay in the foreground of its opener), so they are
// collected whenever another is started.
std::vector<pid_t> runningOpeners;

void CollectFinishedOpeners() {
  std::vector<pid_t> stillRunning;
  for (const pid_t opener : runningOpeners) {
    if (waitpid(opener, nullptr, WNOHANG) == 0) stillRunning.push_back(opener);
  }
  runningOpeners = stillRunning;
}

}  // namespace

// With no xdg-open installed nothing happens.
bool OpenWithShell(const std::string& target) {
  CollectFinishedOpeners();
  std::string program = "xdg-open";
  std::string argument = target;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t opener = 0;
  if (posix_spawnp(&opener, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
  runningOpeners.push_back(opener);
  return true;
}
