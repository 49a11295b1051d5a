#pragma once

// The records of a recording that the engine reads and produces: what is asked of it (options, target) and
// what comes out (result, stop reason). The recording session and the recording interface share them.

#include "foundation/raw_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

enum class RecordingFormat { video, gif };
enum class VideoCodec { h264, hevc };
enum class VideoQuality { high, standard, small };
enum class KeystrokeScope { combinations, all };
enum class CameraShape { circle, roundedRect };
enum class CameraSize { small, medium, large };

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
struct RawValues<VideoQuality> {
  static constexpr auto entries = rawValueTable<VideoQuality, std::string_view>(
      {{VideoQuality::high, "high"}, {VideoQuality::standard, "standard"}, {VideoQuality::small, "small"}});
};
template <>
struct RawValues<KeystrokeScope> {
  static constexpr auto entries = rawValueTable<KeystrokeScope, std::string_view>(
      {{KeystrokeScope::combinations, "combinations"}, {KeystrokeScope::all, "all"}});
};
template <>
struct RawValues<CameraShape> {
  static constexpr auto entries = rawValueTable<CameraShape, std::string_view>(
      {{CameraShape::circle, "circle"}, {CameraShape::roundedRect, "roundedRect"}});
};
template <>
struct RawValues<CameraSize> {
  static constexpr auto entries = rawValueTable<CameraSize, std::string_view>(
      {{CameraSize::small, "small"}, {CameraSize::medium, "medium"}, {CameraSize::large, "large"}});
};

double cornerRadiusFraction(CameraShape shape);

// The user's standing choice of how a screen recording is made. Stored as JSON under "RecordingOptions".
// The click-ring colours offered for recordings, in order: yellow, red, blue.
struct ClickRingColor {
  QString hex;   // "#FFCB30"
  QString name;  // localised
};
const std::vector<ClickRingColor>& clickRingColors();

struct RecordingOptions {
  RecordingFormat format = RecordingFormat::video;
  int framesPerSecond = 30;
  VideoQuality quality = VideoQuality::standard;
  VideoCodec codec = VideoCodec::h264;
  std::optional<QString> microphoneID;
  bool recordsSystemAudio = true;
  bool separateAudioTracks = true;
  bool showsCursor = true;
  bool pointerInPicture = false;
  bool showsClicks = true;
  QString clickColor = defaultClickColor();
  bool showsKeystrokes = true;
  KeystrokeScope keystrokeScope = KeystrokeScope::combinations;
  bool showsCamera = false;
  std::optional<QString> cameraID;
  CameraShape cameraShape = CameraShape::circle;
  CameraSize cameraSize = CameraSize::medium;
  int countdown = 3;
  bool hidesDesktopIcons = true;
  bool recordsHDR = false;

  // The hexadecimal text of the theme's warning colour.
  static QString defaultClickColor();
  static int screensMaximumFrameRate();

  static constexpr std::array<int, 3> frameRateChoices{30, 60, 120};
  static constexpr std::array<int, 3> countdownChoices{0, 3, 5};
  static constexpr double gifMaximumDuration = 30.0;
  static constexpr int gifMaximumWidth = 1280;

  // Process-wide; nothing replaces them while the application runs.
  // The highest refresh rate of the connected screens, 60 without screens.
  static inline std::function<int()> maximumFrameRateProvider = &screensMaximumFrameRate;
  static inline std::function<bool()> hdrDisplayProvider = [] { return false; };
  // Off: HDR recording is not offered and never made.
  static inline bool hdrEnabled = false;
  // On: a movie's clicks and keys are drawn by the editor from the recorded events, not live.
  static inline bool editorEffects = true;
  static inline bool cameraTrackEnabled = true;

  // Stored values that are not valid for recording replaced by valid ones.
  RecordingOptions normalized() const;
  // Every field, optional texts only when present. Never throws.
  QByteArray toJsonData() const;
  // Lenient: fails only when `data` is not a JSON object; bad fields read as their defaults.
  static std::optional<RecordingOptions> fromJsonData(QByteArrayView data);

  static int displayMaximumFrameRate();
  static std::vector<int> frameRates(int upTo);
  static int supportedFrameRate(int wanted, const std::vector<int>& offered);

  bool capturesPointer() const;
  bool showsLiveClicks() const;
  bool showsLiveKeystrokes() const;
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
  bool operator==(const RecordingTarget&) const = default;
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
  // The first edit document as its JSON text: the edit model lives above the engine.
  std::optional<QByteArray> edit;
  std::optional<std::filesystem::path> cameraURL;
};

// The one error of recording services that are not available; it has no sentence of its own.
enum class RecordingError { unavailable };

}  // namespace pictavo
