// Reading the settings file as it grows. A real file holds one key and a dozen
// values, about 1 KB; these hold many keys, or many values in one key, so that
// any lookup that walks what was read before shows in the growth of the cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_document.h"

namespace {

enum Shape { MANY_KEYS, MANY_VALUES };

// A settings file of at least `bytes` bytes in the writer's own form. Each
// key holds the values of a saved place; in the other shape one key holds
// them all under numbered names.
std::string SettingsText(Shape shape, size_t bytes) {
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]\n";
  char line[160];
  for (int i = 0; text.size() < bytes; ++i) {
    if (shape == MANY_KEYS) {
      std::snprintf(line, sizeof line,
                    "\n[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Places\\Place%07d]\n"
                    "\"Latitude\"=hex:00,00,00,00,00,e0,4b,40\n\"Name\"=\"Place number %d\"\n",
                    i, i);
    } else {
      std::snprintf(line, sizeof line, "\"Value%07d\"=hex:00,00,00,00,00,e0,4b,40\n", i);
    }
    text += line;
  }
  return text;
}

// The parser alone, on texts of growing size (the argument, in KB).
void BM_ParseSettingsText(benchmark::State& state, Shape shape) {
  const std::string text = SettingsText(shape, static_cast<size_t>(state.range(0)) * 1000);
  for (auto _ : state) {
    RegistryDocument document;
    if (!ParseRegistryText(text, &document)) state.SkipWithError("the text did not parse");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_ParseSettingsText, many_keys, MANY_KEYS)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseSettingsText, many_values, MANY_VALUES)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One value read through the registry's interface, from a settings file of
// growing size (the argument, in KB): the file is read and parsed whole. The
// largest is beyond the size any settings file may have.
void BM_QuerySettingsFile(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-registry-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/velmora");
  const std::string text = SettingsText(MANY_KEYS, static_cast<size_t>(state.range(0)) * 1000);
  std::ofstream(RegistryFilePath(), std::ios::binary) << text;
  for (auto _ : state) {
    unsigned char latitude[8];
    benchmark::DoNotOptimize(RegistryQueryValue("SOFTWARE\\Quorvane\\Velmora\\Places\\Place0000000", "Latitude",
                                                nullptr, latitude, sizeof latitude, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_QuerySettingsFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
