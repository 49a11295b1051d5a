#pragma once

// How many pictures a movie holds and how many different ones it shows: what the recording benchmarks count,
// since a repeated picture is a dropped frame however many packets carry it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace pictavo::bench {

// Frames of the movie's picture track whose decoded picture differs from the one before (ffmpeg's framemd5
// checksums); -1 when the movie cannot be read.
inline int distinctFrames(const std::filesystem::path& movie) {
  QProcess sums;
  sums.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", QString::fromStdString(movie.string()), "-map",
                                        "0:v:0", "-f", "framemd5", "-"});
  if (!sums.waitForFinished(300'000) || sums.exitCode() != 0) return -1;
  int distinct = 0;
  QByteArray previous;
  for (const QByteArray& line : sums.readAllStandardOutput().split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QByteArray sum = line.split(',').last().trimmed();
    if (sum != previous) ++distinct;
    previous = sum;
  }
  return distinct;
}

// Frames written in the movie's picture track (its packets, repeats included); 0 when it cannot be read.
inline int writtenFrames(const std::filesystem::path& movie) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                                          "stream=nb_read_packets", "-of", "csv=p=0", QString::fromStdString(movie.string())});
  probe.waitForFinished(60'000);
  return probe.readAllStandardOutput().trimmed().toInt();
}

// What a live recording row adds up over its runs: frames written, distinct pictures among them, CPU seconds.
struct RecordedFrames {
  int written = 0;
  int distinct = 0;
  double cpuSeconds = 0;

  // Against a row of `seconds` at `fps` a run: the frames it should have had, and CPU seconds a recorded second.
  void report(benchmark::State& state, int fps, int seconds) const {
    state.counters["frames_written"] = written;
    state.counters["frames_distinct"] = distinct;
    state.counters["frames_expected"] = double(seconds) * fps * double(state.iterations());
    state.counters["cpu_s_per_recorded_s"] = cpuSeconds / (seconds * double(state.iterations()));
  }
};

}  // namespace pictavo::bench
