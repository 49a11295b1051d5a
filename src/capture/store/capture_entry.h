#pragma once

#include "capture/store/capture_error.h"
#include "capture/store/capture_kind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

// One item of the capture history, as kept in its "metadata.json".
struct CaptureEntry {
  QUuid id;
  QString title;
  QDateTime createdAt;
  QDateTime updatedAt;
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  QString recognizedText;
  std::optional<CaptureKind> kind;
  std::optional<std::int64_t> annotationCount;
  std::optional<QString> sourceApp;
  std::optional<std::int64_t> qrCount;
  std::optional<std::int64_t> byteCount;
  std::optional<std::int64_t> frameCount;
  std::optional<double> duration;
  std::optional<QString> mediaFile;
  // The recording's edit document, kept in its own JSON form; the store never looks inside.
  std::optional<nlohmann::json> videoEdit;
  std::optional<double> framesPerSecond;
  std::optional<bool> hasMicrophone;
  std::optional<bool> hasSystemAudio;

  bool hasText() const;
  bool hasAnnotations() const { return annotationCount && *annotationCount > 0; }
  bool isRecording() const { return kind == CaptureKind::recording; }
  bool isGIF() const { return mediaFile && *mediaFile == QLatin1String("recording.gif"); }
  QString mediaTypeLabel() const { return isGIF() ? QStringLiteral("GIF") : QStringLiteral("MP4"); }
  int audioTrackCount() const { return (hasMicrophone.value_or(false) ? 1 : 0) + (hasSystemAudio.value_or(false) ? 1 : 0); }

  friend bool operator==(const CaptureEntry& a, const CaptureEntry& b);

  // The compact "metadata.json" text ("/" escaped); fails when a number is not finite.
  std::expected<std::string, DecodingError> encoded() const;
  static std::expected<CaptureEntry, DecodingError> decode(std::string_view text);
};

// History order: newest first; a stable sort keeps the listing order of equal moments.
bool historyOrder(const CaptureEntry& a, const CaptureEntry& b);
void sortIntoHistoryOrder(std::vector<CaptureEntry>& entries);

// Names inside an item folder and the history folder.
namespace CaptureFiles {
inline constexpr const char* metadata = "metadata.json";
inline constexpr const char* image = "image.png";
inline constexpr const char* project = "project.orbeni";
inline constexpr const char* thumbnail = "thumbnail.png";
inline constexpr const char* video = "video.mp4";
inline constexpr const char* gif = "recording.gif";
inline constexpr const char* events = "events.json";
inline constexpr const char* camera = "camera.mp4";
inline constexpr std::string_view pendingPrefix = ".pending-";
inline constexpr std::string_view deletingPrefix = ".deleting-";
// A project being rewritten inside an item folder under a new title.
inline constexpr std::string_view renamePrefix = ".rename-";
}  // namespace CaptureFiles

}  // namespace pictavo
