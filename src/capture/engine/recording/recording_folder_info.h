#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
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

// "reserve": room on the disk kept in a recording folder from its start, given back when the recording stops or
// is repaired. A disk that fills during a recording then still takes the movie's end, its events and the
// history's record of it, and the recording is filed at once.
namespace RecordingFolderRoom {
inline constexpr const char* fileName = "reserve";
inline constexpr std::int64_t bytes = 8 << 20;

// Best effort: a file system that cannot allocate ahead keeps no room.
void keep(const std::filesystem::path& folder);
void release(const std::filesystem::path& folder);
}  // namespace RecordingFolderRoom

}  // namespace pictavo
