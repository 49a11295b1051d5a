#pragma once

#include "capture/engine/recording/events/recording_events.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pictavo {

// The phone frame drawn around a phone recording's picture: a body in the frame colour and a thin light rim.
struct VideoDeviceFrame {
  QPainterPath body;
  QPainterPath rim;
  double rimWidth = 1;

  static double bezelWidth(QSizeF screen);
  static double screenCornerRadius(RecordingEvents::Device::Kind kind, QSizeF screen);
  static QColor color(RecordingEvents::Device::FrameColor frameColor);
  static QColor rimColor(RecordingEvents::Device::FrameColor frameColor);
  static VideoDeviceFrame geometry(RecordingEvents::Device::Kind kind, const QRectF& screen);
  // The recorded device a look's device frame names; none when its texts are not known kinds and colours.
  static std::optional<RecordingEvents::Device> device(const QString& kind, const QString& frameColor);
};

}  // namespace pictavo
