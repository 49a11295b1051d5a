#pragma once

#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>

namespace pictavo::SceneRaster {

// Threads a picture's rows are split among: the processor cores this process may run on, at most eight, and one
// for pictures too small to be worth it or on a thread that draws one of several frames at once.
int bandCount(int rows, std::int64_t pixels);

// Threads kept for the bands: starting threads for every raster operation cost about as much as the preview's
// drawing. Never destroyed, so that no band is left waiting on a pool that went at exit.
QThreadPool& bandThreads();

// Runs `work(i)` for each part i of [0, parts) on the band threads and the calling thread, which takes any part no
// thread has started yet rather than wait for a busy core to run it.
template <typename Work>
void inParts(int parts, const Work& work) {
  if (parts <= 1) {
    if (parts == 1) work(0);
    return;
  }
  // Shared with the helpers: one that starts after the last part was taken returns without touching `work`.
  struct Progress {
    std::atomic<int> next{0}, done{0};
  };
  const auto progress = std::make_shared<Progress>();
  auto runParts = [progress, &work, parts] {
    for (int i; (i = progress->next.fetch_add(1)) < parts;) {
      work(i);
      if (progress->done.fetch_add(1) + 1 == parts) progress->done.notify_all();
    }
  };
  for (int i = 1; i < parts; ++i) bandThreads().start(runParts);
  runParts();
  for (int done; (done = progress->done.load()) < parts;) progress->done.wait(done);
}

// Runs `work(first, end)` over bands of rows [0, rows). Every pixel of the scene's raster operations depends only on
// its own position, so a band gives the same pixels as the whole.
template <typename Work>
void inBands(int rows, std::int64_t pixels, const Work& work) {
  const int bands = bandCount(rows, pixels);
  if (bands <= 1) {
    work(0, rows);
    return;
  }
  inParts(bands, [&](int i) { work(rows * i / bands, rows * (i + 1) / bands); });
}

}  // namespace pictavo::SceneRaster
