// The backdrop of the scene renderer: background, the picture's shadow and the device frame.
#include "annotate/gaussian_blur.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_backdrop.h"
#include "media/scene/video_device_frame.h"
#include "media/scene/video_scene_renderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace pictavo {

namespace {

// A linear gradient eased with smoothstep, as the smooth gradient filter draws it.
QLinearGradient smoothGradient(QPointF from, QPointF to, const QColor& a, const QColor& b) {
  QLinearGradient gradient(from, to);
  constexpr int stops = 32;
  for (int i = 0; i <= stops; ++i) {
    const double x = double(i) / stops;
    const double s = x * x * (3 - 2 * x);
    gradient.setColorAt(x, QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * s),
                                            float(a.greenF() + (b.greenF() - a.greenF()) * s),
                                            float(a.blueF() + (b.blueF() - a.blueF()) * s)));
  }
  return gradient;
}

void paintBackdropBase(QImage& image, const std::optional<std::vector<QColor>>& colours) {
  QPainter p(&image);
  const double W = image.width(), H = image.height();
  if (!colours || colours->empty()) {
    p.fillRect(image.rect(), Qt::black);
    return;
  }
  if (colours->size() == 1) {
    p.fillRect(image.rect(), colours->front());
    return;
  }
  // Upper left to lower right.
  p.fillRect(image.rect(), smoothGradient({0, 0}, {W, H}, (*colours)[0], (*colours)[1]));
  if (colours->size() >= 3) {
    QColor inner = (*colours)[2], outer = inner;
    inner.setAlphaF(0.85f);
    outer.setAlphaF(0);
    QRadialGradient glow(QPointF(W, H), 0.85 * std::max(W, H));
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.fillRect(image.rect(), glow);
  }
}

}  // namespace

QImage VideoSceneRenderer::backdrop(const VideoSceneLayout& layout) const {
  const QSize size = layout.canvas.toSize();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  const auto colours = VideoBackdrop::colors(look_.background);
  paintBackdropBase(image, colours);
  const double H = size.height(), shortSide = std::min(size.width(), size.height());
  if (colours && look_.shadow > 0) {
    const double s = look_.shadow;
    const QRectF shape = SceneRaster::fromBottomLeft(layout.outer.value_or(layout.content), H)
                             .translated(0, (0.01 * s + 0.003) * shortSide);
    const double radius = layout.outer ? layout.outerRadius : layout.cornerRadius;
    // Black: its alpha alone is painted and blurred, and drawn as black.
    QImage shadow(size, QImage::Format_Alpha8);
    shadow.fill(0);
    {
      QPainter p(&shadow);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgbF(0, 0, 0, float(std::clamp(0.65 * s, 0.0, 1.0))));
      p.drawRoundedRect(shape, radius, radius);
    }
    GaussianBlur::apply(shadow, (0.016 * s + 0.004) * shortSide);
    QPainter p(&image);
    p.drawImage(0, 0, shadow);
  }
  if (look_.device && layout.outer) {
    const auto device = VideoDeviceFrame::device(look_.device->kind, look_.device->frameColor);
    const QRectF outer = SceneRaster::fromBottomLeft(*layout.outer, H);
    if (device && outer.width() >= 2 && outer.height() >= 2) {
      const auto frame = VideoDeviceFrame::geometry(device->kind, SceneRaster::fromBottomLeft(layout.content, H));
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(frame.body, VideoDeviceFrame::color(device->frameColor));
      p.strokePath(frame.rim, QPen(VideoDeviceFrame::rimColor(device->frameColor), frame.rimWidth));
    }
  }
  return image;
}

}  // namespace pictavo
