#include "phone/phone_bezel.h"

#include "media/scene/video_device_frame.h"

#include <QColorSpace>
#include <QPainter>

namespace pictavo {

RecordingEvents::Device::Kind PhoneBezel::recordedKind(PhoneDevice::Kind kind) {
  switch (kind) {
    case PhoneDevice::Kind::iPad: return RecordingEvents::Device::Kind::iPad;
    case PhoneDevice::Kind::android: return RecordingEvents::Device::Kind::android;
    case PhoneDevice::Kind::iPhone: break;
  }
  return RecordingEvents::Device::Kind::iPhone;
}

RecordingEvents::Device::FrameColor PhoneBezel::recordedColor(PhoneFrameColor color) {
  switch (color) {
    case PhoneFrameColor::silver: return RecordingEvents::Device::FrameColor::silver;
    case PhoneFrameColor::gold: return RecordingEvents::Device::FrameColor::gold;
    case PhoneFrameColor::graphite: break;
  }
  return RecordingEvents::Device::FrameColor::graphite;
}

QSize PhoneBezel::framedSize(PhoneDevice::Kind, QSize screen) {
  const int bezel = int(VideoDeviceFrame::bezelWidth(QSizeF(screen)));
  return screen + QSize(2 * bezel, 2 * bezel);
}

double PhoneBezel::imageScale(const PhoneDevice& device) {
  if (device.scale && *device.scale >= 1 && *device.scale <= 5) return *device.scale;
  return device.kind == PhoneDevice::Kind::iPad ? 2 : 3;
}

QImage PhoneScreenshot::render(const QImage& image, const PhoneDevice& device, bool framed,
                               PhoneFrameColor frameColor) {
  if (!framed || image.isNull()) return image;
  const QSize canvasSize = PhoneBezel::framedSize(device.kind, image.size());
  QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return image;
  canvas.fill(Qt::transparent);
  canvas.setColorSpace(QColorSpace::SRgb);
  const double bezel = VideoDeviceFrame::bezelWidth(QSizeF(image.size()));
  const QRectF screen(bezel, bezel, image.width(), image.height());
  const auto kind = PhoneBezel::recordedKind(device.kind);
  const auto color = PhoneBezel::recordedColor(frameColor);
  const VideoDeviceFrame frame = VideoDeviceFrame::geometry(kind, screen);
  const double corner = VideoDeviceFrame::screenCornerRadius(kind, QSizeF(image.size()));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(frame.body, VideoDeviceFrame::color(color));
  painter.strokePath(frame.rim, QPen(VideoDeviceFrame::rimColor(color), frame.rimWidth));
  QPainterPath screenPath;
  screenPath.addRoundedRect(screen, corner, corner);
  painter.setClipPath(screenPath);
  painter.drawImage(screen.topLeft(), image);
  painter.end();
  return canvas;
}

std::expected<CaptureDocument, CaptureError> PhoneScreenshot::document(const QImage& image, const PhoneDevice& device) {
  const double scale = PhoneBezel::imageScale(device);
  return CaptureDocument::make(image, QSizeF(image.width() / scale, image.height() / scale), {}, device.name,
                               CaptureKind::fullscreen, device.name);
}

RecordingEvents phoneRecordingEvents(const PhoneDevice& device, PhoneFrameColor frameColor, double duration,
                                     QSize videoSize) {
  const double scale = PhoneBezel::imageScale(device);
  RecordingEvents events;
  events.version = RecordingEvents::currentVersion;
  events.duration = duration;
  events.framesPerSecond = 60;
  events.source.kind = RecordingEvents::SourceKind::phone;
  events.source.frame = {0, 0, videoSize.width() / scale, videoSize.height() / scale};
  events.source.scale = scale;
  events.source.videoSize = {double(videoSize.width()), double(videoSize.height())};
  events.source.displayID = 0;
  events.source.app = device.name;
  events.source.device =
      RecordingEvents::Device{PhoneBezel::recordedKind(device.kind), PhoneBezel::recordedColor(frameColor)};
  events.shows = RecordingEvents::InVideo{};
  return events;
}

}  // namespace pictavo
