#pragma once

// How many different pictures a movie shows: what the recording benchmarks count, since a repeated picture is a
// dropped frame however many packets carry it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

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

}  // namespace pictavo::bench
