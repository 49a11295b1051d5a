// The settings window: showing a section until its first painted frame, built afresh (show, which empties the
// page cache) and from the cache (selecting it again in the sidebar), for each of the nine sections.

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "offscreen_main.h"
#include "paint_watch.h"
#include "platform/defaults/user_defaults.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_window_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pictavo;
using bench::PaintWatch;

// The window over private settings and an empty history, shown, with a watch on its paints.
struct ShownSettings {
  ShownSettings() {
    controller.window()->installEventFilter(&watch);
    controller.window()->show();
  }
  void paintAfter(const std::function<void()>& action) {
    watch.paints = 0;
    action();
    controller.window()->update();
    QElapsedTimer timer;
    timer.start();
    while (watch.paints == 0 && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  QTemporaryDir folder;
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  FakeHotKeys hotKeys;
  CaptureStore store{folder.filePath(QStringLiteral("history")).toStdString(), false};
  SettingsWindowController controller{settings, hotKeys, store};
  PaintWatch watch;
};

void BM_ShowSectionCold(benchmark::State& state) {
  ShownSettings shown;
  const auto section = *enumFromRaw<SettingsSection>(int(state.range(0)));
  for (auto _ : state) shown.paintAfter([&] { shown.controller.show(section); });
  state.SetLabel(SettingsSections::identifier(section).toStdString());
}

void BM_ShowSectionCached(benchmark::State& state) {
  ShownSettings shown;
  const auto section = *enumFromRaw<SettingsSection>(int(state.range(0)));
  const auto other = section == SettingsSection::general ? SettingsSection::capture : SettingsSection::general;
  shown.controller.select(section);
  shown.controller.select(other);
  for (auto _ : state) {
    state.PauseTiming();
    shown.paintAfter([&] { shown.controller.select(other); });
    state.ResumeTiming();
    shown.paintAfter([&] { shown.controller.select(section); });
  }
  state.SetLabel(SettingsSections::identifier(section).toStdString());
}

BENCHMARK(BM_ShowSectionCold)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSectionCached)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
