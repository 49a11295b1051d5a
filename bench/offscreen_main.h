#pragma once

// The main() of the benchmark programs that draw without a screen.

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace pictavo::bench {

// Runs the program's benchmarks on Qt's offscreen platform under a `QtApplication` (QGuiApplication, or
// QApplication where widgets are drawn).
template <class QtApplication>
int runOffscreen(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QtApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace pictavo::bench
