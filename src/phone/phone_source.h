#pragma once

// The shared vocabulary of phone capture: a connected phone, the errors of the sources that reach phones and
// the colour of the drawn device frame. The USB, adb and combined sources implement PhoneSource; other
// subsystems (the assistant tools) only read phones through it.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

struct PhoneDevice {
  enum class Kind { iPhone, iPad, android };
  enum class Connection { usb, network };

  QString id;  // stable; sources match devices by it alone
  QString name;
  Kind kind = Kind::iPhone;
  Connection connection = Connection::usb;
  bool isReady = true;  // false while an Android phone has not yet allowed debugging
  std::optional<QSize> pixelSize;
  std::optional<double> scale;  // pixels per point
  bool operator==(const PhoneDevice&) const = default;
};

struct PhoneError {
  enum class Kind { failed, permissionDenied, lockedOrUntrusted, inUse, disconnected, notAuthorized };
  Kind kind = Kind::failed;
  QString message;  // the text of `failed`, shown unchanged
  bool operator==(const PhoneError&) const = default;
};

enum class PhoneFrameColor { graphite = 0, silver = 1, gold = 2 };

inline QColor phoneFrameColorValue(PhoneFrameColor color) {
  switch (color) {
    case PhoneFrameColor::silver: return QColor(0xE3, 0xE4, 0xE6);
    case PhoneFrameColor::gold: return QColor(0xC9, 0xB7, 0x9C);
    case PhoneFrameColor::graphite: break;
  }
  return QColor(0x1C, 0x1C, 0x1E);
}

// Receives the live pictures of the shown phone while a recording is made on this computer. Called on the
// main thread, one still at a time, as they arrive.
class PhoneSampleHandler {
 public:
  virtual ~PhoneSampleHandler() = default;
  virtual void appendVideo(const QImage& frame) = 0;
};

// A recording the phone makes itself and copies over when it stops. Main thread.
class PhoneDeviceRecording {
 public:
  // None when the phone records; else the sentence shown to the user.
  using StartCompletion = std::function<void(std::optional<QString> error)>;
  // The copied movie's local path, or the sentence shown to the user.
  using StopCompletion = std::function<void(std::expected<QString, QString> movie)>;

  virtual ~PhoneDeviceRecording() = default;
  virtual double maximumDuration() const = 0;
  virtual void startRecording(StartCompletion completion) = 0;
  virtual void stopRecording(StopCompletion completion) = 0;
  // Ends the recording and throws it away.
  virtual void cancelRecording() = 0;
};

// A source of phones. Members, callbacks and completions are on the main thread.
class PhoneSource {
 public:
  using ShowCompletion = std::function<void(std::optional<PhoneError>)>;
  using FrameCompletion = std::function<void(std::optional<QImage>)>;

  // Set by the owner.
  std::function<void()> onDevicesChanged;
  std::function<void()> onVideoSizeChanged;
  std::function<void()> onPreviewChanged;  // a new live picture of the shown phone is up
  // Showing the current phone failed after it had started, or the phone went away.
  std::function<void(PhoneError)> onError;

  virtual ~PhoneSource() = default;
  // The phones the source knows now, ready or not.
  virtual std::vector<PhoneDevice> devices() const = 0;
  // Starts showing the device (hiding any other); none once its picture is live.
  virtual void show(const PhoneDevice& device, ShowCompletion completion) = 0;
  virtual void hide() = 0;
  // One full-resolution still of the shown screen; none when nothing is shown or no frame came.
  virtual void captureFrame(FrameCompletion completion) = 0;
  // The source needs adb and none was found.
  virtual bool needsAdb() const = 0;
  // True once the source has finished asking for the phones at least once (or has nothing to ask with), so
  // an empty list is its answer rather than a wait; a source that cannot tell is waited for.
  virtual bool hasListed() const { return false; }
  // The latest live picture of the shown phone; null while nothing is shown.
  virtual QImage preview() const { return {}; }
  // Pixels of the live picture; empty while nothing is shown.
  virtual QSize videoSize() const { return {}; }
  // While set, the live pictures of the shown phone go to the handler.
  virtual void setRecordingHandler(std::shared_ptr<PhoneSampleHandler>) {}
  virtual std::shared_ptr<PhoneSampleHandler> recordingHandler() const { return nullptr; }
  // Present when the shown phone records on itself instead of on this computer.
  virtual PhoneDeviceRecording* deviceRecording() { return nullptr; }
  // Ends everything, discovery included; the source is not used again.
  virtual void stop() = 0;
};

}  // namespace pictavo
