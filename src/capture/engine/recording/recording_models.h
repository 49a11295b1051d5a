#pragma once

// The recording models the engine reads and produces. The recording session owns them in the end; until it
// exists, this is the part of them that the engine needs.

#include "foundation/raw_value.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace pictavo {

enum class RecordingFormat { video, gif };
enum class VideoCodec { h264, hevc };
enum class VideoQuality { high, standard, small };
enum class CameraShape { circle, roundedRect };

template <>
struct RawValues<RecordingFormat> {
  static constexpr auto entries = rawValueTable<RecordingFormat, std::string_view>(
      {{RecordingFormat::video, "video"}, {RecordingFormat::gif, "gif"}});
};
template <>
struct RawValues<VideoCodec> {
  static constexpr auto entries =
      rawValueTable<VideoCodec, std::string_view>({{VideoCodec::h264, "h264"}, {VideoCodec::hevc, "hevc"}});
};

template <>
struct RawValues<CameraShape> {
  static constexpr auto entries = rawValueTable<CameraShape, std::string_view>(
      {{CameraShape::circle, "circle"}, {CameraShape::roundedRect, "roundedRect"}});
};

double cornerRadiusFraction(CameraShape shape);

struct RecordingOptions {
  RecordingFormat format = RecordingFormat::video;
  int framesPerSecond = 30;
  VideoQuality quality = VideoQuality::standard;
  VideoCodec codec = VideoCodec::h264;
  std::optional<QString> microphoneID;
  bool recordsSystemAudio = true;
  bool showsCursor = true;
  bool pointerInPicture = false;
  bool showsClicks = true;
  QString clickColor = QStringLiteral("#FF9F0A");
  bool showsKeystrokes = true;
  bool showsCamera = false;
  CameraShape cameraShape = CameraShape::circle;
  int countdown = 3;
  bool hidesDesktopIcons = true;
  bool recordsHDR = false;

  static constexpr double gifMaximumDuration = 30.0;
  // Off: HDR recording is not offered.
  static inline bool allowsHDR = false;

  // Stored values that are not valid for recording replaced by valid ones.
  RecordingOptions normalized() const;
  bool capturesCursor() const;
  bool drawsClicks() const;
  bool drawsKeystrokes() const;
  bool recordsCamera() const;

  bool operator==(const RecordingOptions&) const = default;
};

// What is recorded: a rectangle of one display in global points (origin bottom-left of the primary display).
struct RecordingTarget {
  std::uint32_t displayID = 0;
  QRectF rect;
  std::optional<std::uint32_t> windowID;
  QString title;
  std::optional<QString> sourceApp;
};

struct RecordingStopReason {
  enum class Kind { failed, user, gifLimit, lowDiskSpace, displayDisconnected, windowClosed };
  Kind kind = Kind::user;
  QString message;  // for `failed`

  static RecordingStopReason failed(QString text) { return {Kind::failed, std::move(text)}; }
  static RecordingStopReason of(Kind kind) { return {kind, {}}; }
  bool operator==(const RecordingStopReason&) const = default;
};

struct RecordingResult {
  std::filesystem::path fileURL;
  double duration = 0;
  QSizeF pixelSize;
  bool hasMicrophone = false;
  bool hasSystemAudio = false;
  RecordingStopReason stopReason;
  std::optional<std::filesystem::path> eventsURL;
  std::optional<std::filesystem::path> cameraURL;
};

}  // namespace pictavo
