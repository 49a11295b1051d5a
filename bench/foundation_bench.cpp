// Hot paths of the foundation: colours resolved at every paint, fonts asked for at every layout, file names
// rendered at every save, texts localised while views are built.

#include "foundation/files/file_naming.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "offscreen_main.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void ResolveDynamicColour(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pictavo::Theme::border().resolve());
}
BENCHMARK(ResolveDynamicColour);

void CachedFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pictavo::Theme::font(13, pictavo::Theme::FontWeight::semibold));
}
BENCHMARK(CachedFont);

void RenderFileName(benchmark::State& state) {
  const QDateTime date = QDateTime::currentDateTime();
  const QString title = QStringLiteral("Quarterly plan: draft / review \u2014 final version (2)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictavo::FileNaming::render(QStringLiteral("Pictavo {date} {time} {app} {title}"), date,
                                                         QStringLiteral("Browser"), title, {1440, 900}, std::nullopt));
  }
}
BENCHMARK(RenderFileName);

void LocalizeWithArguments(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictavo::L10n::localized(QStringLiteral("Saved %@ (%d of %d)"),
                                                      {QStringLiteral("Shot.png"), 3, 12}));
  }
}
BENCHMARK(LocalizeWithArguments);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
