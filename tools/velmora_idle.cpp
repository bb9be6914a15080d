// velmora-idle: the screen saver for sessions whose desktop runs none of
// its own (GNOME, KDE Plasma, sway and the other Wayland desktops). It runs
// in the session, waits until the user has left it alone for a while, starts
// Velmora full screen, and once that has ended (at the user's first key,
// click or movement) waits for the next while. It never locks the screen
// and holds nothing back of the desktop's own blanking and locking.
//
//   velmora-idle [--after MINUTES | --after SECONDSs] [--command COMMAND]
//   velmora-idle --help | --version
//
// Exit status: 0 stopped by SIGTERM, SIGINT or SIGHUP (the saver it started
// is ended too); 1 no way to tell idleness, no screen saver to start, or the
// session went away; 2 malformed options.
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/idle/idle_watch.h"
#include "platform/system/system.h"
#include "tools/option_errors.h"

extern char** environ;

namespace {

constexpr char PROGRAM[] = "velmora-idle";
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int DEFAULT_MINUTES = 10;
constexpr int MAX_MINUTES = 1440;
constexpr int MAX_SECONDS = MAX_MINUTES * 60;
// The screen saver's name as setup installs it, beside this program.
constexpr char SAVER_NAME[] = "Velmora.scr";

constexpr char USAGE[] =
    "usage: velmora-idle [--after MINUTES] [--command COMMAND]\n"
    "       velmora-idle --help | --version\n"
    "Starts the Velmora screen saver full screen once you have left the session alone for a while, and\n"
    "again after each time it ends. For desktops that run no screen saver of their own: GNOME, KDE Plasma\n"
    "and Wayland desktops such as sway. It never locks the screen and leaves the desktop's own blanking\n"
    "and locking as they are.\n"
    "  --after MINUTES  after MINUTES minutes without input, 1 to 1440 (default 10); 30s means 30 seconds\n"
    "  --command COMMAND\n"
    "                   run COMMAND with /bin/sh instead of the screen saver beside this program\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n"
    "It hears of idleness from the Wayland compositor (ext-idle-notify-v1, else org_kde_kwin_idle), else\n"
    "from GNOME's idle monitor on the session bus. SIGTERM ends it and the screen saver it started.\n";

enum : int {
  OPTION_HELP = 'h',
  OPTION_AFTER = 256,
  OPTION_COMMAND,
  OPTION_VERSION,
};

const option LONG_OPTIONS[] = {
    {"after", required_argument, nullptr, OPTION_AFTER},
    {"command", required_argument, nullptr, OPTION_COMMAND},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

enum class Outcome { Run, Help, Version, Malformed };

struct IdleOptions {
  unsigned afterMilliseconds = DEFAULT_MINUTES * 60 * 1000;
  std::string command;
};

// MINUTES, or SECONDS followed by "s".
bool ParseAfter(std::string_view text, unsigned* milliseconds) {
  int count = 0;
  if (text.ends_with('s')) {
    if (!ParseIntegerOption(text.substr(0, text.size() - 1), 1, MAX_SECONDS, &count)) return false;
    *milliseconds = static_cast<unsigned>(count) * 1000;
    return true;
  }
  if (!ParseIntegerOption(text, 1, MAX_MINUTES, &count)) return false;
  *milliseconds = static_cast<unsigned>(count) * 60 * 1000;
  return true;
}

Outcome ParseOptions(int argc, char** argv, IdleOptions* options, std::string* error) {
  optind = 0;
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr);
    if (code == -1) break;
    if (code == OPTION_HELP) return Outcome::Help;
    if (code == OPTION_VERSION) return Outcome::Version;
    bool good = true;
    if (code == '?' || code == ':') {
      good = RefusedOption(PROGRAM, code, argv[optind - 1], LONG_OPTIONS, error);
    } else if (code == OPTION_AFTER) {
      good = ParseAfter(optarg, &options->afterMilliseconds) ||
             OptionError(PROGRAM, "--after wants minutes from 1 to 1440, or seconds as 30s, not", optarg, error);
    } else if (optarg[0] == '\0') {
      good = OptionError(PROGRAM, "--command wants a command", nullptr, error);
    } else {
      options->command = optarg;
    }
    if (!good) return Outcome::Malformed;
  }
  if (optind < argc) {
    OptionError(PROGRAM, "unexpected argument", argv[optind], error);
    return Outcome::Malformed;
  }
  return Outcome::Run;
}

// ------------------------------------------------------------------ signals

int stopPipe[2] = {-1, -1};

void RequestStop(int) {
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already holds the request.
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
  errno = savedErrno;
}

bool CatchStopSignals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(number, &action, nullptr) != 0) return false;
  }
  return true;
}

// ------------------------------------------------------------------ the screen saver

bool Complain(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, what.c_str());
  return false;
}

// The screen saver's command line: COMMAND through the shell, else
// Velmora.scr beside this program (where setup installs both), else the
// packaged one, full screen.
bool SaverCommand(const IdleOptions& options, std::vector<std::string>* command) {
  if (!options.command.empty()) {
    *command = {"/bin/sh", "-c", options.command};
    return true;
  }
  const std::string self = RunningProgramPath();
  const std::string beside = self.substr(0, self.rfind('/') + 1) + SAVER_NAME;
  for (const std::string& saver : {beside, std::string(VELMORA_PACKAGED_SAVER_PATH)}) {
    if (access(saver.c_str(), X_OK) == 0) {
      *command = {saver, "--fullscreen"};
      return true;
    }
  }
  return Complain("there is no screen saver to start: neither " + beside + " nor " + VELMORA_PACKAGED_SAVER_PATH +
                  " (--command names another)");
}

// Runs the screen saver until it ends, or until a stop is asked for, which
// ends it first. True when it ran to its own end. It runs in a process group
// of its own, which the stop ends whole: a command's shell and what it
// started, the saver and its copies for other outputs.
bool RunSaver(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t saver = -1;
  const int failure = posix_spawn(&saver, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    Complain("cannot start " + command[0] + ": " + std::strerror(failure));
    return true;
  }
  // A descriptor of the process, readable once it has ended, to wait on
  // together with the stop signals.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, saver, 0));
  pollfd watched[2] = {{ended, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
  while (poll(watched, 2, -1) < 0 && errno == EINTR) {
  }
  const bool stopped = (watched[1].revents & POLLIN) != 0 && (watched[0].revents & POLLIN) == 0;
  if (stopped) kill(-saver, SIGTERM);
  int status = 0;
  while (waitpid(saver, &status, 0) < 0 && errno == EINTR) {
  }
  close(ended);
  if (!stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    Complain(command[0] + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                             : std::string(" was killed")));
  }
  return !stopped;
}

std::string Duration(unsigned milliseconds) {
  const unsigned seconds = milliseconds / 1000;
  if (seconds % 60 != 0) return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
}

}  // namespace

int main(int argc, char** argv) {
  IdleOptions options;
  std::string error;
  switch (ParseOptions(argc, argv, &options, &error)) {
    case Outcome::Help:
      std::fputs(USAGE, stdout);
      return 0;
    case Outcome::Version:
      std::printf("%s %s\n", PROGRAM, VELMORA_VERSION);
      return 0;
    case Outcome::Malformed:
      std::fprintf(stderr, "%s\nTry '%s --help'.\n", error.c_str(), PROGRAM);
      return EXIT_USAGE;
    case Outcome::Run:
      break;
  }
  std::vector<std::string> command;
  if (!SaverCommand(options, &command)) return EXIT_FAILED;
  if (!CatchStopSignals()) {
    Complain(std::string("cannot catch SIGTERM: ") + std::strerror(errno));
    return EXIT_FAILED;
  }
  IdleWatch* watch = OpenIdleWatch(options.afterMilliseconds, &error);
  if (watch == nullptr) {
    Complain(error);
    return EXIT_FAILED;
  }
  const std::string& started = options.command.empty() ? command.front() : options.command;
  // Where a session's log (the journal) shows it.
  std::fprintf(stderr, "%s: starting %s after %s without input (heard through %s)\n", PROGRAM, started.c_str(),
               Duration(options.afterMilliseconds).c_str(), IdleSourceName(WatchedSource(watch)));
  int status = 0;
  for (;;) {
    const IdleWait waited = WaitForIdle(watch, stopPipe[0], &error);
    if (waited == IdleWait::Lost) {
      Complain(error);
      status = EXIT_FAILED;
      break;
    }
    if (waited == IdleWait::Stopped || !RunSaver(command)) break;
  }
  CloseIdleWatch(watch);
  return status;
}
