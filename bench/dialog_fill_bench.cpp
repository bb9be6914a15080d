// The configuration dialog on the GTK backend with the shipped city files
// (about 1300 English places, 600 Russian ones): what `Velmora.scr --config`
// spends before its window shows, and what a language switch spends refilling
// the shown city list. It needs an X server: run it under `xvfb-run -a`.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/settings_store.h"
#include "platform/dialogs/dialog_gtk.h"
#include "platform/dialogs/dialog_gtk_widgets.h"
#include "screensaver/app/ui_language.h"
#include "screensaver/config/city_file.h"
#include "screensaver/config/config_dialog.h"
#include "screensaver/resources/dialog_templates.h"

namespace {

bool StorePath(const char* setting, const std::string& path) {
  return WriteSettingString(SETTINGS_SUBKEY, setting, path.c_str(), path.size());
}

// The settings of a fresh installation in a configuration folder of the
// benchmark's own, English first; no place chosen yet.
bool PrepareSettings() {
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-dialog-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return false;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string data = VELMORA_SOURCE_DIR "/data/";
  return EnsureSettingsKey() && StorePath(CITY_FILE_ENGLISH_SETTING, data + "town_en") &&
         StorePath(CITY_FILE_RUSSIAN_SETTING, data + "town_ru") &&
         WriteSettingInt32(SETTINGS_SUBKEY, UI_LANGUAGE_SETTING, 0);
}

void RemoveSettings() { std::filesystem::remove_all(getenv("XDG_CONFIG_HOME")); }

bool StartGtk(benchmark::State& state) {
  // The accessibility bridge would talk to whatever session bus the
  // environment names; these figures are the dialog's own.
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!InitGtkDialogs(nullptr, nullptr)) {
    state.SkipWithError("no X display: run under xvfb-run -a");
    return false;
  }
  if (!PrepareSettings()) {
    state.SkipWithError("cannot write the settings");
    return false;
  }
  return true;
}

// Lets GTK finish what it deferred (sizing, drawing) after a change.
void RunPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// Building the dialog and running its handler's initialisation, which fills
// the city list; the dialog then ends before it is shown.
void BM_ConfigDialogUntilShown(benchmark::State& state) {
  if (!StartGtk(state)) return;
  DialogHandler handler = ConfigDialogHandler();
  handler.init = [](Dialog* dialog, void*) {
    ConfigDialogHandler().init(dialog, nullptr);
    EndDialog(dialog, kCommandOk);
  };
  for (auto _ : state) benchmark::DoNotOptimize(RunGtkDialog(ConfigDialogTemplate(), handler));
  RemoveSettings();
}
BENCHMARK(BM_ConfigDialogUntilShown)->Unit(benchmark::kMillisecond);

struct SwitchRun {
  benchmark::State* state;
  DialogHandler real;
};

// Picking Russian and then English again in the shown dialog: the city list is
// refilled twice, with both files' places.
void SwitchLanguagesWhileShown(Dialog* dialog, SwitchRun* run) {
  for (auto _ : *run->state) {
    for (int language : {1, 0}) {
      SelectListItem(dialog, LANGUAGE_LIST, language);
      run->real.command(dialog, nullptr, LANGUAGE_LIST, DialogNotification::SelectionChanged);
      RunPendingEvents();
    }
  }
  EndDialog(dialog, kCommandOk);
}

void BM_LanguageSwitchWhileShown(benchmark::State& state) {
  if (!StartGtk(state)) return;
  SwitchRun run{&state, ConfigDialogHandler()};
  DialogHandler handler = run.real;
  handler.context = &run;
  handler.init = [](Dialog* dialog, void* context) {
    static_cast<SwitchRun*>(context)->real.init(dialog, nullptr);
    // Once the window is on the screen and drawn.
    struct Start {
      Dialog* dialog;
      SwitchRun* run;
      std::chrono::steady_clock::time_point deadline;
    };
    Start* start = new Start{dialog, static_cast<SwitchRun*>(context),
                             std::chrono::steady_clock::now() + std::chrono::seconds(30)};
    g_timeout_add(20, [](gpointer data) -> gboolean {
      Start* start = static_cast<Start*>(data);
      GdkWindow* window = gtk_widget_get_window(GetDialogWindow(start->dialog));
      const bool shown = window != nullptr && gdk_window_is_viewable(window) && !gtk_events_pending();
      if (!shown && std::chrono::steady_clock::now() < start->deadline) return G_SOURCE_CONTINUE;
      if (shown) {
        SwitchLanguagesWhileShown(start->dialog, start->run);
      } else {
        start->run->state->SkipWithError("the dialog never showed");
        EndDialog(start->dialog, kCommandCancel);
      }
      delete start;
      return G_SOURCE_REMOVE;
    }, start);
  };
  RunGtkDialog(ConfigDialogTemplate(), handler);
  RemoveSettings();
}
BENCHMARK(BM_LanguageSwitchWhileShown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
