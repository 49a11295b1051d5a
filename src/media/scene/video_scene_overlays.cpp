// The camera bubble and key cards of the scene renderer, drawn over the finished scene.
#include "annotate/gaussian_blur.h"
#include "foundation/format/rounding.h"
#include "foundation/theme/theme.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_scene_renderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr std::size_t keyImageLimit = 200;

// A soft shadow of a rounded rectangle (layer pixels), drawn over `layer`.
void drawSoftShadow(QImage& layer, const QRectF& rect, double radius, QColor colour, double sigma) {
  QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(rect, radius, radius);
  }
  if (sigma > 0) GaussianBlur::apply(shadow, sigma);
  QPainter p(&layer);
  p.drawImage(0, 0, shadow);
}

QFont keyCardFont(double unit) { return Theme::font(24 * unit, Theme::FontWeight::semibold); }

}  // namespace

QImage VideoSceneRenderer::drawBubble(const VideoBubble& bubble, const QImage& camera, QImage scene,
                                      const QRectF& rect) {
  if (rect.width() < 4 || camera.width() < 1 || camera.height() < 1 || scene.isNull()) return scene;
  const double D = rect.width();
  const QRectF R = SceneRaster::fromBottomLeft(rect, scene.height());
  const double radius = bubble.effectiveCornerRadius() * D;
  const double border = std::max(1.0, roundAwayToWhole(D * VideoBubble::rimFraction));
  const QRectF inner = R.adjusted(border, border, -border, -border);
  const double sigma = 0.035 * D;
  const double margin = std::ceil(3 * sigma + 0.02 * D + 2);
  const QRect area = R.adjusted(-margin, -margin, margin, margin).toAlignedRect();
  const QPointF at = -QPointF(area.topLeft());

  QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  drawSoftShadow(layer, R.translated(at).translated(0, 0.02 * D), radius, QColor(0, 0, 0, 89), sigma);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.85f));
    p.drawRoundedRect(R.translated(at), radius, radius);
  }
  // The camera picture: its shorter side spans the bubble, centred, mirrored when asked, cut to the inner shape.
  const QRect pictureArea = inner.translated(at).toAlignedRect() & layer.rect();
  if (!pictureArea.isEmpty()) {
    QImage picture(pictureArea.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const double k = D / std::min(camera.width(), camera.height());
    const QPointF centre = R.center() + at - QPointF(pictureArea.topLeft());
    const QTransform placed = QTransform::fromTranslate(-camera.width() / 2.0, -camera.height() / 2.0) *
                              QTransform::fromScale(bubble.mirrors ? -k : k, k) *
                              QTransform::fromTranslate(centre.x(), centre.y());
    SceneRaster::draw(picture, camera,
                      {placed, SceneRaster::Edges::extended, SceneRaster::Filter::smoothDownsampling, 1},
                      picture.rect());
    QImage shape(picture.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      const double r = std::max(radius - border, 0.0);
      p.drawRoundedRect(inner.translated(at - QPointF(pictureArea.topLeft())), r, r);
    }
    {
      QPainter p(&picture);
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.drawImage(0, 0, shape);
    }
    QPainter p(&layer);
    p.drawImage(pictureArea.topLeft(), picture);
  }
  QPainter p(&scene);
  p.drawImage(area.topLeft(), layer);
  return scene;
}

QString VideoSceneRenderer::keyCardText(const QString& text, double unit, double maxWidth) {
  const QFontMetricsF metrics(keyCardFont(unit));
  const double room = std::max(maxWidth - 36 * unit, 1.0);
  return metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideLeft, room) : text;
}

QImage VideoSceneRenderer::keyCardImage(const QString& text, double unit, double maxWidth) const {
  const auto key = std::tuple(text, std::lround(100 * unit), std::lround(maxWidth));
  {
    std::lock_guard guard(lock_);
    if (const auto found = keyImages_.find(key); found != keyImages_.end()) return found->second;
  }
  const double height = std::round(52 * unit);
  if (height < 2) return {};
  const QFont font = keyCardFont(unit);
  const QFontMetricsF metrics(font);
  const QString shown = keyCardText(text, unit, maxWidth);
  const double textWidth = metrics.horizontalAdvance(shown);
  const double width = std::ceil(std::max(64 * unit, 36 * unit + textWidth));
  const double m = std::round(24 * unit);
  QImage card(QSize(int(width + 2 * m), int(height + 2 * m)), QImage::Format_ARGB32_Premultiplied);
  if (card.isNull()) return {};
  card.fill(Qt::transparent);
  const QRectF body(m, m, width, height);
  drawSoftShadow(card, body.translated(0, 8 * unit), 14 * unit, QColor(0, 0, 0, 89), 8 * unit);
  {
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.09f, 0.09f, 0.11f, 0.86f));
    p.drawRoundedRect(body, 14 * unit, 14 * unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), std::max(unit, 1.0)));
    p.drawRoundedRect(body.adjusted(unit / 2, unit / 2, -unit / 2, -unit / 2), 13.5 * unit, 13.5 * unit);
    p.setFont(font);
    p.setPen(Qt::white);
    const double baseline = body.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(body.center().x() - textWidth / 2, baseline), shown);
  }
  std::lock_guard guard(lock_);
  if (keyImages_.size() > keyImageLimit) keyImages_.clear();
  keyImages_[key] = card;
  return card;
}

std::optional<VideoSceneRenderer::CardLook> VideoSceneRenderer::keyCardLook(const std::vector<VideoKeyCard>& cards,
                                                                          std::size_t i, double u) {
  const VideoKeyCard& card = cards[i];
  const double w = u - card.end;
  const double out = i + 1 < cards.size() && cards[i + 1].follows ? 0.1 : 0.2;
  if (u < card.start || w >= out) return std::nullopt;
  const double e = std::clamp((u - card.start) / 0.1, 0.0, 1.0);
  const double v = smootherstep(std::clamp((u - card.start) / 0.22, 0.0, 1.0));
  // A card that continues the previous one fades in where it stands; any other pops in.
  CardLook look{card.follows ? smootherstep(e) : v, card.follows ? 1 : v};
  if (w > 0) look.alpha *= 1 - smootherstep(std::clamp(w / out, 0.0, 1.0));
  if (look.alpha <= 0.005) return std::nullopt;
  return look;
}

void VideoSceneRenderer::drawKeys(QImage& image, const VideoSceneLayout& layout, double u) const {
  const auto& cards = keys_->cards;
  const auto started = std::upper_bound(cards.begin(), cards.end(), u,
                                        [](double time, const VideoKeyCard& card) { return time < card.start; });
  const auto lo = std::size_t(started - cards.begin());
  if (lo == 0) return;
  const QRectF K = layout.content;
  const double unit = keys_->style.size * K.width() / std::max(keys_->screenWidth, 1.0);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (std::size_t i = lo >= 2 ? lo - 2 : 0; i < lo; ++i) {
    const VideoKeyCard& card = cards[i];
    const auto looks = keyCardLook(cards, i, u);
    if (!looks) continue;
    const double alpha = looks->alpha, pop = looks->pop;
    QString text = card.steps.empty() ? QString() : card.steps.front().second;
    for (auto step = card.steps.rbegin(); step != card.steps.rend(); ++step)
      if (step->first <= u) {
        text = step->second;
        break;
      }
    const QImage cardImage = keyCardImage(text, unit, K.width() - 36 * unit);
    if (cardImage.isNull()) continue;
    const double scale = pop * 0.04 + 0.96;
    const double rise = (1 - pop) * 6 * unit;
    const double base = keys_->style.position == VideoKeysStyle::Position::top ? K.bottom() - 40 * unit - 52 * unit + rise
                                                                               : K.top() + 40 * unit - rise;
    const QPointF centre(K.center().x(), image.height() - (base - 24 * unit + cardImage.height() / 2.0));
    p.save();
    p.setOpacity(alpha);
    p.translate(centre);
    p.scale(scale, scale);
    p.drawImage(QPointF(-cardImage.width() / 2.0, -cardImage.height() / 2.0), cardImage);
    p.restore();
  }
}

}  // namespace pictavo
