#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>

namespace pictavo {

// One repaired recording, waiting to be filed.
struct RecoveredRecording {
  RecordingResult result;
  QString title;
  std::optional<QString> sourceApp;
  QDateTime startedAt;
  RecordingFormat format = RecordingFormat::video;
  std::filesystem::path folder;
};

}  // namespace pictavo
