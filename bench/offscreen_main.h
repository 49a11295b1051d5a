#pragma once

// The main() of the benchmark programs that draw without a screen.

#include <QByteArray>

#include <QTemporaryDir>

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

// The same with HOME and the XDG folders in a temporary folder, for programs that write a history or settings:
// never the user's own.
template <class QtApplication>
int runOffscreenInPrivateHome(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
  return runOffscreen<QtApplication>(argc, argv);
}

}  // namespace pictavo::bench
