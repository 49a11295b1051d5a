#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pictavo {

// "recording.json": what a recording folder holds, written once when the recording starts so that a recording
// cut short can be filed with its title and audio tracks.
struct RecordingFolderInfo {
  static constexpr const char* fileName = "recording.json";

  QString title;
  std::optional<QString> sourceApp;
  QDateTime startedAt;
  RecordingFormat format = RecordingFormat::video;
  bool hasMicrophone = false;
  bool hasSystemAudio = false;

  // Keys in field order, "sourceApp" only when present, "startedAt" in seconds since 2001.
  QByteArray toJsonData() const;
  // Strict: every key but "sourceApp" is required with its type; other keys are ignored.
  static std::optional<RecordingFolderInfo> fromJsonData(QByteArrayView data);

  bool operator==(const RecordingFolderInfo&) const = default;
};

}  // namespace pictavo
