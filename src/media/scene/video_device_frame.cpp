#include "media/scene/video_device_frame.h"

#include <cmath>

namespace pictavo {

double VideoDeviceFrame::bezelWidth(QSizeF screen) {
  return std::round(std::min(screen.width(), screen.height()) * 0.04);
}

double VideoDeviceFrame::screenCornerRadius(RecordingEvents::Device::Kind kind, QSizeF screen) {
  const double shortSide = std::min(screen.width(), screen.height());
  switch (kind) {
    case RecordingEvents::Device::Kind::iPhone: return shortSide * 0.135;
    case RecordingEvents::Device::Kind::iPad: return shortSide * 0.035;
    case RecordingEvents::Device::Kind::android: return shortSide * 0.09;
  }
  return 0;
}

QColor VideoDeviceFrame::color(RecordingEvents::Device::FrameColor frameColor) {
  switch (frameColor) {
    case RecordingEvents::Device::FrameColor::graphite: return QColor(0x1C, 0x1C, 0x1E);
    case RecordingEvents::Device::FrameColor::silver: return QColor(0xE3, 0xE4, 0xE6);
    case RecordingEvents::Device::FrameColor::gold: return QColor(0xC9, 0xB7, 0x9C);
  }
  return Qt::black;
}

QColor VideoDeviceFrame::rimColor(RecordingEvents::Device::FrameColor frameColor) {
  const QColor c = color(frameColor);
  const double luminance = 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
  QColor rim(Qt::white);
  rim.setAlphaF(luminance < 0.5 ? 0.16f : 0.5f);
  return rim;
}

VideoDeviceFrame VideoDeviceFrame::geometry(RecordingEvents::Device::Kind kind, const QRectF& screen) {
  const double bezel = bezelWidth(screen.size());
  const double outerRadius = screenCornerRadius(kind, screen.size()) + bezel;
  const QRectF outer = screen.adjusted(-bezel, -bezel, bezel, bezel);
  VideoDeviceFrame frame;
  frame.rimWidth = std::max(bezel * 0.08, 1.0);
  frame.body.addRoundedRect(outer, outerRadius, outerRadius);
  const double inset = frame.rimWidth / 2;
  frame.rim.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), std::max(outerRadius - inset, 0.0),
                           std::max(outerRadius - inset, 0.0));
  return frame;
}

std::optional<RecordingEvents::Device> VideoDeviceFrame::device(const QString& kind, const QString& frameColor) {
  const auto k = enumFromRaw<RecordingEvents::Device::Kind>(kind);
  const auto c = enumFromRaw<RecordingEvents::Device::FrameColor>(frameColor);
  if (!k || !c) return std::nullopt;
  return RecordingEvents::Device{*k, *c};
}

}  // namespace pictavo
