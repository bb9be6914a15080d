// soak_run: the scene drawn for a long time on the offscreen host, to show
// that a screen saver left running for days neither grows in memory nor
// leaks GL objects or files.
//
//   soak_run [--frames N] [--step SECONDS] [--every N]
//
// The process clock starts at 2026-12-15T10:00:00Z and moves on by --step
// seconds before every frame (17 minutes by default, so 100 000 frames span
// about three years): the local date, the sky report's day and lunar day, the
// year and the daylight-saving rules all turn over many times, while the star
// animation goes through its flare cycle once every 533 frames as in the
// running saver. At frame 1 000, every --every frames (10 000) and at the end
// the program prints its resident size, the heap it has in use, its open files
// and the display lists and textures alive in the context. The table counts the local dates, the
// lunations (the sky report's lunar day starting again at 1) and the flare's
// showings passed so far. Exit status 0 when, from frame 1 000 to the end,
// the resident size grew by less than 1 MB and no count grew; 1 otherwise; 2
// for malformed options.
//
// Run it where the saver finds its textures (./pictures/*.bmp or the
// settings), with TZ naming a zone that changes to and from summer time.
#include <GL/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "screensaver/app/scene.h"
#include "screensaver/app/sky_refresh.h"

namespace {

constexpr int BASELINE_FRAME = 1000;
constexpr long MAX_RESIDENT_GROWTH_BYTES = 1000 * 1000;
// GL names are handed out from the lowest free one up: past the highest live
// name, this many free names in a row mean there are no more.
constexpr GLuint FREE_NAMES_AFTER_LAST = 4096;

// A frame's cost on the software rasteriser is mostly its geometry (the rim's
// and the clouds' spheres, a hundred stars), which no size reduces; a tiny
// picture without multisampling (which only changes the host's framebuffer,
// not what the scene does) brings a frame down to about 25 ms.
constexpr int PICTURE_WIDTH = 128, PICTURE_HEIGHT = 72;
constexpr time_t START_MOMENT = 1797328800;  // 2026-12-15T10:00:00Z

struct Options {
  int frames = 100000;
  long stepSeconds = 17 * 60;
  int checkpointEvery = 10000;
};

// What the process holds at one moment.
struct Holdings {
  long residentBytes = 0;
  // What the program has allocated and not freed: growth here is a leak or a
  // growing cache; growth of the resident size alone is the allocator's.
  long heapInUseBytes = 0;
  int openFiles = 0;
  int displayLists = 0;
  int textures = 0;
};

// How often the things that change with time have turned over so far.
struct Turnovers {
  int localDates = 0;
  int lunations = 0;
  int flares = 0;
  int lastLocalDay = -1;
  double lastLunarDay = 0;
  bool flarePlaced = true;
};

bool ParseLong(std::string_view text, long low, long high, long* value) {
  long parsed = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || stop != text.data() + text.size() || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool Complain(const char* option, const char* value) {
  std::fprintf(stderr, "soak_run: bad option or value: %s %s\n", option, value);
  return false;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i], value = argv[i + 1];
    long number = 0;
    if (option == "--frames" && ParseLong(value, BASELINE_FRAME, 10000000, &number)) {
      options->frames = static_cast<int>(number);
    } else if (option == "--step" && ParseLong(value, 0, 366L * 86400, &number)) {
      options->stepSeconds = number;
    } else if (option == "--every" && ParseLong(value, 1, 10000000, &number)) {
      options->checkpointEvery = static_cast<int>(number);
    } else {
      return Complain(argv[i], argv[i + 1]);
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "soak_run: missing value after %s\n", argv[argc - 1]);
    return false;
  }
  return true;
}

long ResidentBytes() {
  long size = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

int OpenFiles() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    ++count;
  }
  return count;
}

int CountLiveNames(GLboolean (*isLive)(GLuint)) {
  int count = 0;
  GLuint highest = 0;
  for (GLuint name = 1; name <= highest + FREE_NAMES_AFTER_LAST; ++name) {
    if (isLive(name)) {
      ++count;
      highest = name;
    }
  }
  return count;
}

Holdings Measure() {
  Holdings h;
  h.residentBytes = ResidentBytes();
  h.heapInUseBytes = static_cast<long>(mallinfo2().uordblks);
  h.openFiles = OpenFiles();
  h.displayLists = CountLiveNames(glIsList);
  h.textures = CountLiveNames(glIsTexture);
  return h;
}

void CountTurnovers(time_t now, Turnovers* t) {
  tm local{};
  localtime_r(&now, &local);
  const int day = local.tm_year * 400 + local.tm_yday;
  if (t->lastLocalDay >= 0 && day != t->lastLocalDay) ++t->localDates;
  t->lastLocalDay = day;
  // The lunar day counts up through a lunation and starts again at 1 after
  // the new moon.
  if (skyReport.lunarDayNumber > 0) {
    if (skyReport.lunarDayNumber < t->lastLunarDay) ++t->lunations;
    t->lastLunarDay = skyReport.lunarDayNumber;
  }
  // The flare is moved elsewhere once each showing has ended.
  const bool placed = sceneState.stars.flarePlaced;
  if (placed && !t->flarePlaced) ++t->flares;
  t->flarePlaced = placed;
}

std::string UtcText(time_t moment) {
  tm utc{};
  gmtime_r(&moment, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%MZ", &utc);
  return text;
}

void PrintRow(int frame, time_t now, const Turnovers& t, const Holdings& h, double seconds) {
  std::printf("%7d  %s  %6d  %6d  %6d  %11ld  %7ld  %5d  %5d  %8d  %7.0f\n", frame, UtcText(now).c_str(), t.localDates,
              t.lunations, t.flares, h.residentBytes / 1024, h.heapInUseBytes / 1024, h.openFiles, h.displayLists,
              h.textures, seconds);
  std::fflush(stdout);
}

void PrintTextures() {
  const TextureSet& t = sceneState.textures;
  std::printf("textures: %s %dx%d, %s %dx%d%s\n", sceneState.earthTexturePath, t.earthWidth, t.earthHeight,
              sceneState.cloudTexturePath, t.cloudWidth, t.cloudHeight,
              t.earthTextureLoaded ? "" : " (the Earth picture is missing: run where the saver finds it)");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  OffscreenOptions host;
  host.width = PICTURE_WIDTH;
  host.height = PICTURE_HEIGHT;
  host.samples = 0;
  std::string error;
  FixClock(START_MOMENT);
  SetHostProgram({ProvideSceneConfig, nullptr});
  if (!OpenOffscreenHost(host, &error) || !RunOffscreenFrames(1, &error)) {
    std::fprintf(stderr, "soak_run: %s\n", error.c_str());
    CloseOffscreenHost();
    return 1;
  }
  PrintTextures();
  std::printf("%d frames of %dx%d, %d samples, the clock %ld s on per frame, TZ=%s\n", options.frames, host.width,
              host.height, host.samples, options.stepSeconds, std::getenv("TZ") ? std::getenv("TZ") : "(the system's)");
  std::printf(
      "  frame  moment (UTC)       dates  moons  flares  resident kB  heap kB  files  lists  textures  seconds\n");

  const auto began = std::chrono::steady_clock::now();
  Turnovers turnovers;
  Holdings baseline, last;
  bool flat = true;
  time_t now = START_MOMENT;
  for (int frame = 2; frame <= options.frames; ++frame) {
    now += options.stepSeconds;
    FixClock(now);
    if (!RunOffscreenFrames(1, &error)) {
      std::fprintf(stderr, "soak_run: frame %d: %s\n", frame, error.c_str());
      CloseOffscreenHost();
      return 1;
    }
    CountTurnovers(now, &turnovers);
    if (frame != BASELINE_FRAME && frame % options.checkpointEvery != 0 && frame != options.frames) continue;
    last = Measure();
    if (frame == BASELINE_FRAME) {
      baseline = last;
    } else if (frame > BASELINE_FRAME && (last.displayLists > baseline.displayLists ||
                                          last.textures > baseline.textures || last.openFiles > baseline.openFiles)) {
      flat = false;
    }
    PrintRow(frame, now, turnovers, last,
             std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  CloseOffscreenHost();

  const long growth = last.residentBytes - baseline.residentBytes;
  if (growth >= MAX_RESIDENT_GROWTH_BYTES) flat = false;
  std::printf("from frame %d to %d: resident %+ld kB, files %+d, display lists %+d, textures %+d: %s\n", BASELINE_FRAME,
              options.frames, growth / 1024, last.openFiles - baseline.openFiles,
              last.displayLists - baseline.displayLists, last.textures - baseline.textures, flat ? "flat" : "GROWN");
  return flat ? 0 : 1;
}
