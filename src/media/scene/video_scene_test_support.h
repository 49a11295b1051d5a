#pragma once

// Small recordings for the scene renderer's tests: a 320 x 180 picture of a 320 x 180 point area.

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_scene_renderer.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace pictavo::scenetest {

inline std::shared_ptr<RecordingEvents> events(double duration = 20) {
  RecordingEvents::Source source;
  source.frame = {0, 0, 320, 180};
  source.videoSize = {320, 180};
  return std::make_shared<RecordingEvents>(duration, 30, source, RecordingEvents::InVideo{}, std::nullopt);
}

inline VideoSceneRenderer renderer(const VideoEdit& edit, std::shared_ptr<const RecordingEvents> recorded,
                                   double duration = 20, QSizeF size = {320, 180},
                                   SceneRaster::Precision precision = SceneRaster::Precision::exact) {
  return VideoSceneRenderer(edit,
                            {std::move(recorded), nullptr, VideoColorRange::standard, nullptr, size, duration, precision});
}

inline QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// A framed look as a user picks one: the aurora background with padding, round corners and a shadow.
inline VideoLook framedLook() {
  VideoLook look;
  look.background = QStringLiteral("aurora");
  look.padding = 0.08;
  look.roundness = 1;
  look.shadow = 0.6;
  return look.normalized();
}

// A typical edit: the framed look, one 1.8x zoom from 2 s to 8 s, the pointer drawn.
inline VideoEdit typicalEdit() {
  VideoEdit edit;
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 8, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  edit.look = framedLook();
  edit.cursor = VideoCursorStyle{};
  return edit;
}

// Over a 12 s recording: a 2x zoom from 1 s to 5 s, a 2x speed-up from 6 s to 9 s, a cut from 10 s to 11 s and a
// blur mask from 2 s to 9 s; each changes what a second of the output takes.
inline VideoEdit zoomSpeedCutAndMask() {
  VideoEdit edit;
  VideoZoom zoom;
  zoom.start = 1, zoom.end = 5, zoom.scale = 2;
  edit.zooms = {zoom};
  VideoSpeed speed;
  speed.start = 6, speed.end = 9, speed.rate = 2;
  edit.speeds = {speed};
  VideoCut cut;
  cut.start = 10, cut.end = 11;
  edit.cuts = {cut};
  VideoMask mask;
  mask.start = 2, mask.end = 9, mask.kind = VideoMask::Kind::blur;
  edit.masks = {mask};
  return edit;
}

// A test card: quadrants in four colours with a white diagonal, so placement and scaling errors show.
// A smooth 160 x 90 picture with some detail, like a screen recording's frame.
inline QImage detailedFrame() {
  QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x)
      image.setPixel(x, y, qRgb(int(127 + 120 * std::sin(x * 0.21)), int(127 + 120 * std::cos(y * 0.17)),
                                int((x * 3 + y * 2) % 256)));
  return image;
}

inline QImage testCard(QSize size = {320, 180}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  const int w = size.width() / 2, h = size.height() / 2;
  p.fillRect(0, 0, w, h, QColor(220, 40, 40));
  p.fillRect(w, 0, size.width() - w, h, QColor(40, 160, 60));
  p.fillRect(0, h, w, size.height() - h, QColor(40, 80, 220));
  p.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 200, 40));
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(0, 0, size.width(), size.height());
  return image;
}

// PSNR in dB over R, G and B; 99 for identical pictures of the same size.
inline double psnr(const QImage& a, const QImage& b) {
  double squared = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) squared += double(d) * d;
    }
  const double mse = squared / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels that differ from `reference` by more than `tolerance` in any channel.
inline int changedPixels(const QImage& image, const QImage& reference, int tolerance = 8) {
  int changed = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
          std::abs(qBlue(a) - qBlue(b)) > tolerance || std::abs(qAlpha(a) - qAlpha(b)) > tolerance)
        ++changed;
    }
  return changed;
}

}  // namespace pictavo::scenetest
