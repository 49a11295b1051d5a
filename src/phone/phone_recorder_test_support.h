#pragma once

// What the recorder's tests share: pictures, offering them as a phone sends them, finishing, and ffprobe's facts.

#include "phone/phone_recorder.h"
#include "platform/testing/event_loop.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace pictavo::testing {

inline QImage picture(QSize size, int shade) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(shade % 256, 40, 90));
  return image;
}

inline std::expected<RecordingResult, QString> finished(PhoneRecorder& recorder) {
  std::optional<std::expected<RecordingResult, QString>> result;
  recorder.finish(RecordingStopReason::of(RecordingStopReason::Kind::user),
                  [&](std::expected<RecordingResult, QString> r) { result = std::move(r); });
  EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, std::chrono::minutes(3)));
  return result.value_or(std::unexpected(QStringLiteral("no answer")));
}

inline QString probe(const QString& file, const QStringList& entries) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-count_frames", "-show_entries",
                                                       entries.join(':'), "-of", "default=noprint_wrappers=1", file});
  ffprobe.waitForFinished(120000);
  return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

// Offers a picture as the phone sends them, one after the other: the next comes once the encoder took this one.
inline void offer(PhoneRecorder& recorder, const QImage& picture, MediaTime at) {
  recorder.appendVideo(picture, at);
  ASSERT_TRUE(processEventsUntil([&] { return recorder.isCaughtUp(); }));
}

inline MediaTime frameTime(int frame) { return MediaTime::nanoseconds(std::int64_t(frame) * 1'000'000'000 / 60); }

}  // namespace pictavo::testing
