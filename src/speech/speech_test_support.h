#pragma once

// Recordings with speech for the speech tests: espeak-ng's Klatt voice on a track named as the recording
// names its microphone, made by FFmpeg's own tool.

#include "media/export/video_export_test_support.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pictavo::speechtest {

// The phrase the recogniser tests speak, and a check that is loose on purpose: most of its words, in order.
inline const QString phrase = QStringLiteral("hello world this is a test of speech recognition today");

// The share of `expected`'s words found in `heard` in the same order (longest common subsequence).
inline double heardShare(const QStringList& expected, const QStringList& heard) {
  std::vector<std::vector<int>> common(std::size_t(expected.size() + 1), std::vector<int>(std::size_t(heard.size() + 1)));
  for (qsizetype i = 1; i <= expected.size(); ++i)
    for (qsizetype j = 1; j <= heard.size(); ++j)
      common[i][j] = expected[i - 1].compare(heard[j - 1], Qt::CaseInsensitive) == 0
                         ? common[i - 1][j - 1] + 1
                         : std::max(common[i - 1][j], common[i][j - 1]);
  return expected.isEmpty() ? 1 : double(common[expected.size()][heard.size()]) / double(expected.size());
}

struct SpeechMovie {
  QString text = phrase;           // empty: silence
  double offset = 1.0;             // seconds before the track starts
  double seconds = 6;              // of the movie
  QString title = QStringLiteral("Pictavo Microphone");
  QString size = QStringLiteral("160x90");
};

// A movie of the container its name says (Matroska keeps a late track start as a gap) with gray video and one audio
// track.
inline bool makeSpeechMovie(const QString& movie, const SpeechMovie& spec) {
  const QString wav = movie + QStringLiteral(".speech.wav");
  QStringList audio{"-itsoffset", QString::number(spec.offset)};
  if (spec.text.isEmpty()) {
    audio << "-f" << "lavfi" << "-i" << QStringLiteral("anullsrc=r=48000:cl=mono:d=%1").arg(spec.seconds - spec.offset);
  } else {
    if (exporttest::runTool(QStringLiteral("espeak-ng"), {"-v", "en-us+klatt", "-s", "150", "-w", wav, spec.text}).exitCode != 0)
      return false;
    audio << "-i" << wav;
  }
  QStringList args{"-f", "lavfi", "-i", QStringLiteral("color=gray:size=%1:rate=10:duration=%2").arg(spec.size).arg(spec.seconds)};
  args << audio << "-map" << "0:v" << "-map" << "1:a" << "-c:v" << "libx264" << "-c:a" << (movie.endsWith(QStringLiteral(".mp4")) ? "aac" : "flac")
       << "-metadata:s:a:0" << QStringLiteral("title=%1").arg(spec.title) << "-t" << QString::number(spec.seconds)
       << movie;
  const bool made = exporttest::ffmpeg(args).exitCode == 0;
  QFile::remove(wav);
  return made;
}

// `text` in espeak-ng's Klatt voice as 16 kHz mono 16-bit samples without a header, as the recogniser's command
// line reads them, with 1.5 s of silence after it.
inline bool makeSpokenSound(const QString& raw, const QString& text) {
  const QString wav = raw + QStringLiteral(".voice.wav");
  const bool made =
      exporttest::runTool(QStringLiteral("espeak-ng"), {"-v", "en-us+klatt", "-s", "150", "-w", wav, text}).exitCode == 0 &&
      exporttest::ffmpeg({"-i", wav, "-af", "apad=pad_dur=1.5", "-ar", "16000", "-ac", "1", "-f", "s16le", raw}).exitCode == 0;
  QFile::remove(wav);
  return made;
}

inline std::vector<std::int16_t> rawSamples(const QString& raw) {
  QFile file(raw);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  std::vector<std::int16_t> samples(std::size_t(bytes.size()) / 2);
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

}  // namespace pictavo::speechtest
