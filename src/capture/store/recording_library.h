#pragma once

#include "capture/store/capture_entry.h"
#include "capture/store/capture_error.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>

namespace pictavo {

// How the recording side hands finished recordings to the history without touching its folders.
// `CaptureStore` is the one implementation. Edit documents and event records travel in their own JSON
// forms: the history keeps them, it never looks inside.
class RecordingLibrary {
 public:
  // One finished recording, as the recording side describes it.
  struct Recording {
    std::filesystem::path fileURL{};  // the finished movie or GIF; moved into the history
    double duration = 0;            // seconds
    QSizeF pixelSize{};
    bool hasMicrophone = false;
    bool hasSystemAudio = false;
    std::optional<std::filesystem::path> eventsURL{};  // moved in as "events.json" when given
    std::optional<nlohmann::json> edit{};            // the edit document, kept for movies only
    std::optional<std::filesystem::path> cameraURL{};  // moved in as "camera.mp4" when given
    std::optional<QDateTime> createdAt{};            // the item's date when it is not now: a recovered recording's start
  };

  virtual ~RecordingLibrary() = default;

  // Files the recording as a new item and returns its entry. On failure the files stay where they were.
  virtual std::expected<CaptureEntry, StoreError> addRecording(const Recording& recording, const QString& title,
                                                               const std::optional<QString>& app) = 0;
  virtual std::optional<std::filesystem::path> mediaURL(const QUuid& id) const = 0;
  // The stored edit, else the default edit.
  virtual nlohmann::json videoEdit(const QUuid& id) const = 0;
  virtual std::expected<void, StoreError> setVideoEdit(const nlohmann::json& edit, const QUuid& id) = 0;
  // "events.json" of the item; nothing when missing, unreadable or of a version newer than 2.
  virtual std::optional<nlohmann::json> recordingEvents(const QUuid& id) const = 0;

  // The JSON form of the default edit document, which the history stores as no edit at all. The video
  // subsystem installs its own form at start-up; until then it is the empty object.
  static nlohmann::json defaultVideoEdit();
  static void setDefaultVideoEdit(nlohmann::json edit);
};

}  // namespace pictavo
