#include "capture/engine/recording/recording_models.h"

#include <QRegularExpression>

namespace pictavo {

double cornerRadiusFraction(CameraShape shape) { return shape == CameraShape::circle ? 0.5 : 0.16; }

RecordingOptions RecordingOptions::normalized() const {
  RecordingOptions o = *this;
  if (o.framesPerSecond != 30 && o.framesPerSecond != 60 && o.framesPerSecond != 120) o.framesPerSecond = 30;
  if (o.countdown != 0 && o.countdown != 3 && o.countdown != 5) o.countdown = 3;
  static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
  const auto match = hex.match(o.clickColor.trimmed());
  o.clickColor = match.hasMatch() ? QStringLiteral("#") + match.captured(1).toUpper() : RecordingOptions{}.clickColor;
  if (o.microphoneID && o.microphoneID->isEmpty()) o.microphoneID.reset();
  return o;
}

bool RecordingOptions::capturesCursor() const {
  if (!showsCursor) return false;
  return format == RecordingFormat::gif || pointerInPicture;
}

// Effects added after recording are on, so a movie never gets clicks or keys drawn into it; a GIF does.
bool RecordingOptions::drawsClicks() const { return showsClicks && format == RecordingFormat::gif; }
bool RecordingOptions::drawsKeystrokes() const { return showsKeystrokes && format == RecordingFormat::gif; }
bool RecordingOptions::recordsCamera() const { return showsCamera && format == RecordingFormat::video; }

}  // namespace pictavo
