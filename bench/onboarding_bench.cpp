// The setup guide: building and painting each step's page, and painting each picture at scale 2. Both must
// stay well inside the 0.24 s fade between steps.

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "offscreen_main.h"
#include "onboarding/onboarding_art.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "settings/fake_hot_keys.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pictavo;

// A guide over private settings and an empty history, with screen access granted.
struct Guide {
  Guide() {
    system.isGranted = [](Permission p) { return p == Permission::screenRecording; };
    hotKeys.shortcuts[AppAction::captureArea] = KeyCombo{6, KeyCombo::option};
    controller = std::make_unique<OnboardingWindowController>(settings, hotKeys, store, system);
  }
  QTemporaryDir folder;
  UserDefaults defaults{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
  AppSettings settings{defaults};
  CaptureStore store{std::filesystem::path(folder.path().toStdString()) / "History", false};
  FakeHotKeys hotKeys;
  OnboardingSystem system;
  std::unique_ptr<OnboardingWindowController> controller;
};

void BM_BuildAndPaintStepPage(benchmark::State& state) {
  Guide guide;
  const auto step = static_cast<OnboardingStep>(state.range(0));
  QWidget* window = guide.controller->window();
  window->resize(960, 680);
  QImage frame(960 * 2, 680 * 2, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2);
  for (auto _ : state) {
    // Going to the step it is on builds its step list and page afresh.
    guide.controller->go(step, std::nullopt, false);
    QPainter painter(&frame);
    window->render(&painter);
    painter.end();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.SetLabel(rawValue(step).toStdString());
}
BENCHMARK(BM_BuildAndPaintStepPage)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintPictureAtScale2(benchmark::State& state) {
  const auto kind = static_cast<OnboardingArt::Kind>(state.range(0));
  const bool scene = kind == OnboardingArt::Kind::welcome || kind == OnboardingArt::Kind::menuBar;
  const QSize size = scene ? QSize(551, kind == OnboardingArt::Kind::welcome ? 200 : 70)
                           : QSize(kind == OnboardingArt::Kind::capture ? 114 : 64, 54);
  OnboardingArt art(kind, std::nullopt, size.height());
  QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    art.paint(painter, QSizeF(size));
  }
}
BENCHMARK(BM_PaintPictureAtScale2)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
