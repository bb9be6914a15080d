// velmora-wallpaper: the screen saver's picture of the moment (the globe, the
// stars and the panel for the configured place) as the desktop's background,
// set once or renewed every few minutes.
//
//   velmora-wallpaper [--once] [--every MINUTES] [--size WxH] [--desktop NAME]
//   velmora-wallpaper [--once] [--every MINUTES] [--size WxH] --out FILE.png
//   velmora-wallpaper --help | --version
//
// The pictures go to $XDG_CACHE_HOME/velmora/ (~/.cache/velmora/), each under
// a name of its own so that the desktop sees the change; the last two are
// kept, since a desktop may still be reading the one before while it fades
// to the new one. Exit status: 0 done (or the loop stopped by SIGTERM or
// SIGINT), 1 the picture or the desktop failed (a session whose background
// nobody would see among them), 2 malformed options.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "platform/desktop/desktop.h"
#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "screensaver/app/scene.h"
#include "tools/option_errors.h"
#include "tools/png_write.h"
#include "tools/wallpaper_refresh.h"

namespace {

constexpr char PROGRAM[] = "velmora-wallpaper";
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MIN_SIDE = 16, MAX_SIDE = 8192;
constexpr int DEFAULT_WIDTH = 1920, DEFAULT_HEIGHT = 1080;
constexpr int MIN_EVERY = 1, MAX_EVERY = 1440;
// The loop yields to whatever the user is doing: a picture every few minutes
// can wait.
constexpr int LOOP_NICENESS = 10;
// Multisampling of the globe's edge, as the screen saver has it.
constexpr int SAMPLES = 4;
constexpr char PICTURE_PREFIX[] = "wallpaper-";
// A picture's temporary (".wallpaper-....png.<suffix>") is written in a
// moment, the picture being made in memory first: one this old was left by a
// writer killed without its signal handler.
constexpr time_t ABANDONED_TEMPORARY_SECONDS = 60;

constexpr char USAGE[] =
    "usage: velmora-wallpaper [--once] [--every MINUTES] [--size WxH] [--desktop NAME]\n"
    "       velmora-wallpaper [--once] [--every MINUTES] [--size WxH] --out FILE.png\n"
    "       velmora-wallpaper --help | --version\n"
    "Makes the Velmora screen saver's picture of the moment the desktop's background: the globe, the stars\n"
    "and the panel for the configured place. Renews it every 10 minutes, on the minute, at low priority,\n"
    "until stopped (SIGTERM or SIGINT); the pictures are kept in $XDG_CACHE_HOME/velmora/.\n"
    "  --once           one picture, then end\n"
    "  --every MINUTES  renew it every MINUTES minutes, 1 to 1440 (default 10)\n"
    "  --size WxH       the picture, 16 to 8192 pixels a side (default: the primary monitor's,\n"
    "                   the whole screen's for x11, the largest output's for sway; 1920x1080 without\n"
    "                   a display)\n"
    "  --desktop NAME   gnome (also Ubuntu, Budgie), cinnamon, mate, kde, xfce, sway (through SWAYSOCK),\n"
    "                   or x11 for the root window of any other X session, even where a desktop window\n"
    "                   covers it (default: from XDG_CURRENT_DESKTOP; other Wayland sessions have none)\n"
    "  --out FILE.png   write the picture to FILE.png instead, replaced whole; the desktop is left alone\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n";

enum : int {
  OPTION_HELP = 'h',
  OPTION_ONCE = 256,
  OPTION_EVERY,
  OPTION_SIZE,
  OPTION_DESKTOP,
  OPTION_OUT,
  OPTION_VERSION,
};

const option LONG_OPTIONS[] = {
    {"once", no_argument, nullptr, OPTION_ONCE},
    {"every", required_argument, nullptr, OPTION_EVERY},
    {"size", required_argument, nullptr, OPTION_SIZE},
    {"desktop", required_argument, nullptr, OPTION_DESKTOP},
    {"out", required_argument, nullptr, OPTION_OUT},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

enum class Outcome { Run, Help, Version, Malformed };

struct WallpaperOptions {
  bool once = false;
  int everyMinutes = 10;
  bool haveSize = false;
  int width = 0, height = 0;
  bool haveDesktop = false;
  Desktop desktop = Desktop::X11;
  std::string outPath;
};

// The process's one run: its options and the desktop it serves.
struct WallpaperRun {
  WallpaperOptions options;
  Desktop desktop = Desktop::X11;
};
WallpaperRun run;

bool Fail(const char* what, const char* value, std::string* error) { return OptionError(PROGRAM, what, value, error); }

bool ParseValue(int code, const char* value, WallpaperOptions* options, std::string* error) {
  const std::string_view text = value;
  switch (code) {
    case OPTION_EVERY:
      if (!ParseIntegerOption(text, MIN_EVERY, MAX_EVERY, &options->everyMinutes)) {
        return Fail("--every wants minutes from 1 to 1440, not", value, error);
      }
      return true;
    case OPTION_SIZE: {
      const size_t x = text.find('x');
      if (x == std::string_view::npos || !ParseIntegerOption(text.substr(0, x), MIN_SIDE, MAX_SIDE, &options->width) ||
          !ParseIntegerOption(text.substr(x + 1), MIN_SIDE, MAX_SIDE, &options->height)) {
        return Fail("--size wants WIDTHxHEIGHT, each 16 to 8192, not", value, error);
      }
      return options->haveSize = true;
    }
    case OPTION_DESKTOP:
      if (!DesktopByName(text, &options->desktop)) {
        return Fail("--desktop wants gnome, cinnamon, mate, kde, xfce, sway or x11, not", value, error);
      }
      return options->haveDesktop = true;
    default:
      if (text.empty()) return Fail("--out wants a file name", nullptr, error);
      options->outPath = text;
      return true;
  }
}

Outcome ParseOptions(int argc, char** argv, WallpaperOptions* options, std::string* error) {
  optind = 0;
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr);
    if (code == -1) break;
    if (code == OPTION_HELP) return Outcome::Help;
    if (code == OPTION_VERSION) return Outcome::Version;
    if (code == OPTION_ONCE) {
      options->once = true;
      continue;
    }
    const bool good = code == '?' || code == ':' ? RefusedOption(PROGRAM, code, argv[optind - 1], LONG_OPTIONS, error)
                                                 : ParseValue(code, optarg, options, error);
    if (!good) return Outcome::Malformed;
  }
  if (optind < argc) {
    Fail("unexpected argument", argv[optind], error);
    return Outcome::Malformed;
  }
  if (options->haveDesktop && !options->outPath.empty()) {
    Fail("--desktop and --out exclude each other: --out leaves the desktop alone", nullptr, error);
    return Outcome::Malformed;
  }
  return Outcome::Run;
}

// ------------------------------------------------------------------ signals

// Set by SIGTERM or SIGINT in the loop's own process.
volatile sig_atomic_t stopRequested = 0;
// The process making the current picture, which the loop's signal goes on to.
volatile sig_atomic_t pictureMaker = 0;

// In the process that makes a picture: the picture is half made, and nothing
// else is worth finishing; it goes at once, taking its temporary file along,
// and ends as the signal's default would have it.
void EndMakingPicture(int number) {
  RemoveUnfinishedPng();
  signal(number, SIG_DFL);
  raise(number);
}

void StopLoop(int number) {
  stopRequested = 1;
  if (pictureMaker > 0) kill(pictureMaker, number);
}

void OnStopSignals(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait ends at the signal.
  for (const int number : {SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
}

// ------------------------------------------------------------------ the picture

bool Complain(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, what.c_str());
  return false;
}

// Whether the display the desktop's size comes from is named: sway's
// compositor, the X display for the others.
bool HaveDisplay() {
  const char* display = getenv(run.desktop == Desktop::Sway ? "WAYLAND_DISPLAY" : "DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// The picture's size, and the desktop's scale, which its text follows
// whatever the size. With the size given, a display that cannot be opened
// only leaves the scale to GDK_SCALE.
bool PictureSize(int* width, int* height, double* scale, std::string* error) {
  *width = DEFAULT_WIDTH;
  *height = DEFAULT_HEIGHT;
  *scale = DesktopScaleWithoutDisplay();
  if (HaveDisplay() && !DesktopPictureSize(run.desktop, width, height, scale, error)) {
    if (!run.options.haveSize) return false;
    error->clear();
  }
  if (run.options.haveSize) {
    *width = run.options.width;
    *height = run.options.height;
  }
  return true;
}

// The scene at `moment`, without the maker's caption, read back as RGBA.
bool RenderPicture(time_t moment, int width, int height, double scale, std::vector<unsigned char>* rgba,
                   std::string* error) {
  FixClock(moment);
  sceneState.showCaption = false;
  SetHostProgram({ProvideSceneConfig, nullptr});
  OffscreenOptions host;
  host.width = width;
  host.height = height;
  host.samples = SAMPLES;
  host.scale = scale;
  const bool rendered = OpenOffscreenHost(host, error) && RunOffscreenFrames(1, error);
  if (rendered && !ReadOffscreenImage(rgba)) *error = "reading the picture back from the GL failed";
  CloseOffscreenHost();
  return error->empty();
}

// The picture's name without ".png": the moment in UTC, so that each picture
// has a name of its own and they sort by it.
std::string PictureStem(const std::string& folder, time_t moment) {
  tm utc = {};
  gmtime_r(&moment, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return folder + "/" + PICTURE_PREFIX + stamp;
}

// Removes the pictures of earlier runs but the latest, besides `kept`, and
// the temporaries of writers that were killed.
void RemoveOlderPictures(const std::string& folder, const std::string& kept) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  struct Picture {
    timespec modified;
    std::string path;
  };
  std::vector<Picture> pictures;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    const bool temporary = name.starts_with('.') && name.substr(1).starts_with(PICTURE_PREFIX);
    if (!temporary && (!name.starts_with(PICTURE_PREFIX) || !name.ends_with(".png"))) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat facts;
    if (path == kept || lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) continue;
    if (!temporary) {
      pictures.push_back({facts.st_mtim, path});
    } else if (now - facts.st_mtim.tv_sec > ABANDONED_TEMPORARY_SECONDS) {
      unlink(path.c_str());
    }
  }
  closedir(directory);
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec > b.modified.tv_nsec;
    return a.path > b.path;
  });
  for (size_t i = 1; i < pictures.size(); ++i) unlink(pictures[i].path.c_str());
}

// One picture of `moment`, written and made the background (or written to
// --out). Says what failed on stderr.
bool MakeWallpaper(time_t moment) {
  std::string error;
  int width = 0, height = 0;
  double scale = 1;
  std::vector<unsigned char> rgba;
  if (!PictureSize(&width, &height, &scale, &error) || !RenderPicture(moment, width, height, scale, &rgba, &error)) {
    return Complain(error);
  }
  if (!run.options.outPath.empty()) {
    return ReplaceWithPng(run.options.outPath, rgba, width, height, &error) || Complain(error);
  }
  const std::string folder = UserCacheFolder() + "/velmora";
  std::string path;
  // Private to the user, as a cache folder should be.
  if (!MakeFolderChain(folder, 0700)) {
    return Complain("cannot make the folder " + folder + ": " + std::strerror(errno));
  }
  if (!AddPngUnderNewName(PictureStem(folder, moment), rgba, width, height, &path,
                                                          &error)) {
    return Complain(error);
  }
  if (!SetDesktopPicture(run.desktop, run.options.haveDesktop, path, rgba, width, height, &error)) {
    unlink(path.c_str());  // no desktop shows it
    return Complain(error);
  }
  RemoveOlderPictures(folder, path);
  return true;
}

// ------------------------------------------------------------------ the loop

// Each picture is made by a process of its own: the scene starts once in a
// process, and a fault in the GL driver ends that picture, not the loop.
bool MakeWallpaperInChild(time_t moment) {
  sigset_t stopSignals, saved;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Held until the child is known, so that a signal is passed on to it.
  sigprocmask(SIG_BLOCK, &stopSignals, &saved);
  const pid_t child = fork();
  if (child == 0) {
    OnStopSignals(EndMakingPicture);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    const bool made = !stopRequested && MakeWallpaper(moment);
    std::fflush(stderr);
    _exit(made ? 0 : EXIT_FAILED);
  }
  pictureMaker = child > 0 ? child : 0;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (child < 0) return Complain(std::string("cannot start a process for the picture: ") + std::strerror(errno));
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pictureMaker = 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

time_t SystemTime() { return time(nullptr); }

void WaitASecond() {
  const timespec second = {1, 0};
  nanosleep(&second, nullptr);  // ends early at a signal
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  switch (ParseOptions(argc, argv, &run.options, &error)) {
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
  // A session with no background to set fails before any picture is made;
  // --out sets none.
  const SessionEnvironment session = {getenv("XDG_CURRENT_DESKTOP"), getenv("XDG_SESSION_TYPE"),
                                      getenv("WAYLAND_DISPLAY"), getenv("SWAYSOCK")};
  if (run.options.haveDesktop) {
    run.desktop = run.options.desktop;
  } else if (!SessionDesktop(session, &run.desktop, &error) && run.options.outPath.empty()) {
    Complain(error);
    return EXIT_FAILED;
  }
  if (run.options.once) {
    OnStopSignals(EndMakingPicture);
    return MakeWallpaper(time(nullptr)) ? 0 : EXIT_FAILED;
  }
  errno = 0;
  if (nice(LOOP_NICENESS) == -1 && errno != 0) Complain(std::string("cannot lower the priority: ") + std::strerror(errno));
  OnStopSignals(StopLoop);
  return RunRefreshLoop({SystemTime, WaitASecond}, run.options.everyMinutes, MakeWallpaperInChild, &stopRequested)
             ? 0
             : EXIT_FAILED;
}
