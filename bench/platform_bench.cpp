#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "scratch_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using pictavo::NotificationCenter;
using pictavo::UserDefaults;

// A settings read happens on every accessor call, so it must stay cheap while the file is unchanged.
void BM_UserDefaultsRead(benchmark::State& state) {
  const auto folder = pictavo::bench::scratchFile("defaults");
  std::filesystem::create_directories(folder);
  UserDefaults defaults(folder / "settings.json");
  for (int i = 0; i < 200; ++i) defaults.set(std::int64_t{i}, QStringLiteral("Orbeni.Key%1").arg(i));
  const QString key = QStringLiteral("Orbeni.Key100");
  for (auto _ : state) benchmark::DoNotOptimize(defaults.value(key));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_UserDefaultsRead);

void BM_NotificationPost(benchmark::State& state) {
  NotificationCenter center;
  std::vector<NotificationCenter::Observation> observations;
  int heard = 0;
  for (int i = 0; i < state.range(0); ++i) {
    observations.push_back(center.addObserver(QStringLiteral("Orbeni.N%1").arg(i % 8),
                                              [&](const pictavo::Notification&) { ++heard; }));
  }
  const QString name = QStringLiteral("Orbeni.N3");
  for (auto _ : state) center.post(name);
  benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_NotificationPost)->Arg(8)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
