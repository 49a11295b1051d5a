#pragma once

// Recordings made by FFmpeg's own tool for the export's tests, and ffprobe's view of what the export wrote.

#include "media/export/video_export_test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace pictavo::exporttest {

struct RecordingSpec {
  QString size = QStringLiteral("320x180");
  int rate = 30;
  double seconds = 2;
  int audioTracks = 1;  // sine tones, 48 kHz stereo
  bool video = true;
  bool hdr = false;  // 10-bit HEVC tagged BT.2020 / PQ
  int channels = 2;
  double volume = 1;  // of the tones
  double offset = 0;  // a leading gap before the first sample, seconds
};

inline bool makeRecording(const QString& file, const RecordingSpec& spec) {
  QStringList args;
  int inputs = 0;
  if (spec.video) {
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(spec.size).arg(spec.rate).arg(spec.seconds);
    ++inputs;
  }
  for (int i = 0; i < spec.audioTracks; ++i) {
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(440 * (i + 1)).arg(spec.seconds);
    ++inputs;
  }
  for (int i = 0; i < inputs; ++i) args << QStringLiteral("-map") << QString::number(i);
  if (spec.video) {
    if (spec.hdr)
      args << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-pix_fmt")
           << QStringLiteral("yuv420p10le") << QStringLiteral("-x265-params") << QStringLiteral("log-level=error")
           << QStringLiteral("-color_primaries") << QStringLiteral("bt2020") << QStringLiteral("-color_trc")
           << QStringLiteral("smpte2084") << QStringLiteral("-colorspace") << QStringLiteral("bt2020nc");
    else
      args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
           << QStringLiteral("yuv420p");
  }
  if (spec.audioTracks > 0)
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac") << QString::number(spec.channels)
         << QStringLiteral("-af") << QStringLiteral("volume=%1").arg(spec.volume);
  if (spec.offset > 0) args << QStringLiteral("-output_ts_offset") << QString::number(spec.offset);
  // Made once per build folder and copied, for each test may change its file: the same recording came from an
  // FFmpeg run per test. Named by what it was made from, so another spec never reads it.
  const QString suffix = QFileInfo(file).suffix();
  const QByteArray made = QCryptographicHash::hash((args.join(u'\n') + u'\n' + suffix).toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
  QDir folder(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
  while (!folder.exists(QStringLiteral("CMakeCache.txt")) && folder.cdUp()) {
  }
  if (!folder.exists(QStringLiteral("CMakeCache.txt")) || !folder.mkpath(QStringLiteral("test-recordings")))
    return ffmpeg(QStringList(args) << file).exitCode == 0;
  const QString kept = folder.filePath(QStringLiteral("test-recordings/%1.%2").arg(QString::fromLatin1(made), suffix));
  if (!QFileInfo::exists(kept)) {
    // Written beside it and renamed, as shards running at once may make the same one.
    const QString part = folder.filePath(QStringLiteral("test-recordings/%1.%2.%3")
                                             .arg(QString::fromLatin1(made))
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(suffix));
    if (ffmpeg(QStringList(args) << part).exitCode != 0) return false;
    if (std::rename(part.toLocal8Bit().constData(), kept.toLocal8Bit().constData()) != 0) return false;
  }
  QFile::remove(file);
  return QFile::copy(kept, file);
}

// ffprobe's streams and format of a file.
inline nlohmann::json probe(const QString& file) {
  const auto run = runTool(QStringLiteral("ffprobe"),
                           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                            QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), file});
  if (run.exitCode != 0) return {};
  return nlohmann::json::parse(run.out.toStdString(), nullptr, false);
}

inline const nlohmann::json* stream(const nlohmann::json& probed, const std::string& type) {
  if (!probed.contains("streams")) return nullptr;
  for (const auto& s : probed["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

inline double number(const nlohmann::json& object, const char* key) {
  if (!object.contains(key)) return -1;
  const auto& v = object[key];
  return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
}

// Times of the video's key frames, in seconds.
inline std::vector<double> keyFrameTimes(const QString& file) {
  const auto run = runTool(QStringLiteral("ffprobe"),
                           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                            QStringLiteral("packet=pts_time,flags"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                            file});
  std::vector<double> times;
  for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const auto parts = line.split(QLatin1Char(','));
    if (parts.size() >= 2 && parts[1].contains(QLatin1Char('K'))) times.push_back(parts[0].toDouble());
  }
  std::sort(times.begin(), times.end());
  return times;
}

// The file's top-level box types in order.
inline std::vector<std::string> topLevelBoxes(const QString& file) {
  QFile f(file);
  std::vector<std::string> boxes;
  if (!f.open(QIODevice::ReadOnly)) return boxes;
  const QByteArray data = f.readAll();
  qint64 at = 0;
  while (at + 8 <= data.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
    quint64 size = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
    if (size == 1 && at + 16 <= data.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | p[i];
    }
    boxes.emplace_back(data.constData() + at + 4, 4);
    if (size < 8) break;
    at += qint64(size);
  }
  return boxes;
}

}  // namespace pictavo::exporttest
