#pragma once

// The shared vocabulary of phone capture: a connected phone, the errors of the sources that reach phones and
// the colour of the drawn device frame. The USB, adb and combined sources implement PhoneSource; other
// subsystems (the assistant tools) only read phones through it.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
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

// A source of phones. Members and completions are on the main thread.
class PhoneSource {
 public:
  using ShowCompletion = std::function<void(std::optional<PhoneError>)>;
  using FrameCompletion = std::function<void(std::optional<QImage>)>;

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
  // Ends everything, discovery included; the source is not used again.
  virtual void stop() = 0;
};

}  // namespace pictavo
