// Cost of the scene on the offscreen host at 1280 x 720: one frame of the
// running screen saver, single-sampled and multisampled as outside preview,
// and a start from nothing to the first frame drawn with the full-size
// textures. The textures come from where the screen saver looks for them: the
// settings ($XDG_CONFIG_HOME) or ./pictures/*.bmp; each benchmark's label
// says which sizes were loaded. The wall-clock column is the figure: the
// software rasteriser draws on threads of its own, which the CPU column of
// this thread leaves out.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/egl/host_egl.h"
#include "platform/system/system.h"
#include "screensaver/app/display_switches.h"
#include "screensaver/app/scene.h"

namespace {

constexpr time_t MOMENT = 1797328800;             // 2026-12-15T10:00:00Z
constexpr time_t NIGHT_OVER_EUROPE = 1797631200;  // 2026-12-18T22:00:00Z

// The full-size texture files the scene was given and the sizes it drew
// them at; a missing file gives the scene's default size and no picture.
std::string TextureLabel() {
  const TextureSet& t = sceneState.textures;
  auto describe = [](const char* path, int width, int height) {
    if (!std::filesystem::exists(path)) return std::string(path) + " missing";
    return std::string(path) + " " + std::to_string(width) + "x" + std::to_string(height);
  };
  return describe(sceneState.earthTexturePath, t.earthWidth, t.earthHeight) + ", " +
         describe(sceneState.cloudTexturePath, t.cloudWidth, t.cloudHeight);
}

// A fresh scene, as in a new process, on a fresh host, up to its first frame.
bool StartSceneToFirstFrame(int samples, std::string* error) {
  sceneState = SceneState();
  OffscreenOptions options;
  options.samples = samples;
  SetHostProgram({ProvideSceneConfig, nullptr});
  const bool started = OpenOffscreenHost(options, error) && RunOffscreenFrames(1, error);
  if (!started) CloseOffscreenHost();
  return started;
}

// The argument is the number of samples.
void BM_SceneFrame(benchmark::State& state) {
  FixClock(MOMENT);
  std::string error;
  if (!StartSceneToFirstFrame(static_cast<int>(state.range(0)), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!RunOffscreenFrames(1, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetLabel(TextureLabel());
  CloseOffscreenHost();
  ReleaseClock();
}
BENCHMARK(BM_SceneFrame)->ArgName("samples")->Arg(0)->Arg(4)->Iterations(30)->Unit(benchmark::kMillisecond);

// The night side with and without the city lights (argument 1 and 0), with
// the screen saver's 4 samples, over Paris at 22:00 UT in December, when
// night covers most of the disc.
void BM_SceneFrameCityLights(benchmark::State& state) {
  FixClock(NIGHT_OVER_EUROPE);
  displaySwitchOverrides.cityLights = state.range(0) != 0;
  displaySwitchOverrides.noCityLights = state.range(0) == 0;
  sceneSettingOverrides.haveLocation = true;
  sceneSettingOverrides.location = {48.8534, 2.3488};
  std::string error;
  if (!StartSceneToFirstFrame(4, &error)) {
    state.SkipWithError(error.c_str());
  } else {
    for (auto _ : state) {
      if (!RunOffscreenFrames(1, &error)) {
        state.SkipWithError(error.c_str());
        break;
      }
    }
    state.SetLabel(sceneState.textures.nightTextureLoaded ? "lights drawn" : "no lights");
    CloseOffscreenHost();
  }
  displaySwitchOverrides = {};
  sceneSettingOverrides = {};
  ReleaseClock();
}
BENCHMARK(BM_SceneFrameCityLights)->ArgName("lights")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// From nothing to the first picture, with the screen saver's 4 samples:
// display and context, start-up (settings, textures, stars), one frame.
void BM_StartToFirstFrame(benchmark::State& state) {
  FixClock(MOMENT);
  std::string error;
  for (auto _ : state) {
    if (!StartSceneToFirstFrame(4, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    state.SetLabel(TextureLabel());
    CloseOffscreenHost();
    state.ResumeTiming();
  }
  ReleaseClock();
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
