// The timeline's draw pass, back to front, and the small drawing operations its lanes share.
#include "video/timeline/video_timeline_view.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "video/timeline/video_editor_format.h"
#include "video/timeline/video_editor_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace pictavo {

using VideoEditorStyle::dark;
using VideoEditorStyle::withAlpha;

void VideoTimelineView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool loaded = duration_ > 0;
  if (loaded) drawRuler(painter);

  painter.save();
  painter.setClipRect(QRectF(sideInset, 0, contentWidth(), height()));
  QPainterPath strip;
  strip.addRoundedRect(bandRect(filmstripBand), Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
  painter.fillPath(strip, VideoEditorStyle::track());
  if (!frames_.empty() && loaded) drawFilmstrip(painter);
  drawZoomLane(painter);
  drawSpeedLane(painter);
  if (isLaneShown(OptionalLane::masks)) drawMaskLane(painter);
  if (isLaneShown(OptionalLane::pointer)) drawPointerLane(painter);
  if (isLaneShown(OptionalLane::keys)) drawKeysLane(painter);
  if (isLaneShown(OptionalLane::captions)) drawCaptionLane(painter);
  if (isLaneShown(OptionalLane::microphone))
    drawWaveformLane(painter, microphone_, hasMicrophone_, mutesMicrophone_,
                     L10n::localized(QStringLiteral("No microphone in this recording")),
                     laneRect(OptionalLane::microphone));
  if (isLaneShown(OptionalLane::system))
    drawWaveformLane(painter, systemAudio_, hasSystemAudio_, mutesSystemAudio_,
                     L10n::localized(QStringLiteral("No system sound in this recording")),
                     laneRect(OptionalLane::system));
  if (loaded) drawCuts(painter, lanesArea());
  painter.restore();

  if (loaded) drawTrim(painter);
  // The focus ring outlines the filmstrip and lanes, not the ruler.
  if (hasFocus()) {
    painter.setPen(QPen(dark(Theme::accent()), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(lanesArea().adjusted(-1, -1, 1, 1), Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
  }
}

void VideoTimelineView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void VideoTimelineView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void VideoTimelineView::drawRuler(QPainter& painter) const {
  const double length = shownLength();
  const double width = contentWidth();
  double step = 3600;
  for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0})
    if (width * candidate / length >= 64) {
      step = candidate;
      break;
    }
  const QFont font = Theme::monoFont(10);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  const QColor label = dark(Theme::textSecondary());
  const QColor tick = dark(Theme::textPlaceholder());
  const double last = std::min(visibleStart_ + length, duration_) + 0.0001;
  for (auto k = std::int64_t(std::floor(visibleStart_ / step)); double(k) * step <= last; ++k) {
    const double t = double(k) * step;
    const double x = xForTime(t);
    const QString text = VideoEditorFormat::rulerTime(t, step);
    const double w = metrics.horizontalAdvance(text);
    painter.setPen(label);
    painter.drawText(QPointF(std::min(double(this->width()) - w, std::max(x - w / 2, 0.0)), metrics.ascent()), text);
    painter.fillRect(QRectF(x - 0.5, 14, 1, 4), tick);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(VideoEditorStyle::marker());
  for (double m : markers_) {
    if (m < visibleStart_ - 0.5 || m > visibleStart_ + length + 0.5) continue;
    const double x = xForTime(m);
    painter.drawPolygon(QPolygonF({QPointF(x - 4.5, 11), QPointF(x + 4.5, 11), QPointF(x, 18)}));
  }
}

void VideoTimelineView::drawFilmstrip(QPainter& painter) const {
  const QRectF r = bandRect(filmstripBand).adjusted(3, 3, -3, -3);
  const QImage& first = frames_.front();
  const double tileWidth = std::max(24.0, first.width() * r.height() / std::max(first.height(), 1));
  const double x0 = xForTime(0);
  const double endX = std::min(xForTime(duration_), r.right());
  double tileX = std::max(std::floor((r.left() - x0) / tileWidth), 0.0) * tileWidth + x0;
  painter.save();
  painter.setClipRect(QRectF(r.left(), r.top(), std::max(endX - r.left(), 0.0), r.height()), Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  while (tileX < endX) {
    const QRectF tile = QRectF(tileX, r.top(), tileWidth, r.height()).adjusted(1, 0, -1, 0);
    const double t = timeForX(tile.center().x());
    const QImage* image = nullptr;
    if (detailStep_ > 0)
      if (const auto found = detailFrames_.find(int(t / detailStep_)); found != detailFrames_.end())
        image = &found->second;
    if (!image) {
      const auto count = std::int64_t(frames_.size());
      image = &frames_[std::size_t(std::clamp<std::int64_t>(std::int64_t(double(count) * t / duration_), 0, count - 1))];
    }
    tileX += tileWidth;
    if (image->isNull()) continue;
    const double scale = std::max(tile.width() / image->width(), tile.height() / image->height());
    const QSizeF size(image->width() * scale, image->height() * scale);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(tile, 3, 3);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(QRectF(tile.center() - QPointF(size.width() / 2, size.height() / 2), size), *image);
    painter.restore();
  }
  painter.restore();
}

void VideoTimelineView::drawKeysLane(QPainter& painter) const {
  const QRectF lane = laneRect(OptionalLane::keys);
  drawTrack(painter, lane, keyCards_.empty() ? std::optional(keysNote_) : std::nullopt);
  if (!(duration_ > 0)) return;
  for (const VideoKeyCard& card : keyCards_) {
    const double x0 = xForTime(card.start);
    const QRectF rect(x0, lane.top() + 2, std::max(xForTime(card.end) - x0, 6.0), lane.height() - 4);
    const bool hidden = isKeyCardHidden(hiddenKeys_, card.start);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(path, hidden ? VideoEditorStyle::track() : VideoEditorStyle::keyFill());
    painter.strokePath(path, QPen(withAlpha(hidden ? dark(Theme::textPlaceholder()) : VideoEditorStyle::keyAccent(),
                                            0.55), 1));
    const QRectF labelRect = rect.adjusted(6, 0, -6, 0);
    if (hidden)
      drawLabel(painter, card.text(), dark(Theme::textPlaceholder()), QStringLiteral("eye.slash"), labelRect);
    else
      drawLabel(painter, card.text(), Qt::white, std::nullopt, labelRect);
  }
}

void VideoTimelineView::drawTrim(QPainter& painter) const {
  const QRectF area = lanesArea();
  const double sx = xForTime(start_), ex = xForTime(end_);
  const QColor shade = withAlpha(QColor(0x0B, 0x0C, 0x0E), 0.62);
  if (area.left() < sx) painter.fillRect(QRectF(area.left(), area.top(), sx - area.left(), area.height()), shade);
  if (area.right() > ex) painter.fillRect(QRectF(ex, area.top(), area.right() - ex, area.height()), shade);
  const QColor accent = dark(Theme::accentAdaptive());
  painter.fillRect(QRectF(sx, area.top(), ex - sx, 2), accent);
  painter.fillRect(QRectF(sx, area.bottom() - 2, ex - sx, 2), accent);
  drawTrimHandle(painter, sx - 12, area.top(), area.height(), true);
  drawTrimHandle(painter, ex, area.top(), area.height(), false);
  if (snapGuide_ && drag_) {
    painter.fillRect(QRectF(xForTime(*snapGuide_) - 0.5, area.top() - 4, 1, area.height() + 4),
                     VideoEditorStyle::snapGuide());
  }
  const double x = xForTime(playhead_);
  if (x >= sideInset - 1 && x <= sideInset + contentWidth() + 1) {
    painter.fillRect(QRectF(x - 1, area.top() - 8, 2, area.height() + 8), VideoEditorStyle::playhead());
    QPainterPath head;
    head.addRoundedRect(QRectF(x - 6, area.top() - 12, 12, 10), 3, 3);
    painter.fillPath(head, VideoEditorStyle::playhead());
  }
}

void VideoTimelineView::drawTrack(QPainter& painter, const QRectF& rect, const std::optional<QString>& note) const {
  QPainterPath path;
  path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
  painter.fillPath(path, VideoEditorStyle::track());
  painter.strokePath(path, QPen(dark(Theme::separator()), 1));
  if (!(duration_ > 0) || !note) return;
  const QFont font = Theme::font(11);
  const QFontMetricsF metrics(font);
  const auto [text, placed] = placedNote(*note, metrics, rect, xForTime(start_), xForTime(end_));
  if (text.isEmpty()) return;
  painter.setFont(font);
  painter.setPen(dark(Theme::textPlaceholder()));
  painter.drawText(QPointF(placed.left(), placed.center().y() - metrics.height() / 2 + metrics.ascent()), text);
}

std::pair<QString, QRectF> VideoTimelineView::placedNote(const QString& note, const QFontMetricsF& metrics,
                                                         const QRectF& lane, double keptLeft, double keptRight) {
  // The end handle lies right of the kept span and the start handle left of it: the text stays clear of both.
  const double left = std::max(lane.left(), keptLeft) + 10;
  const double right = std::min(lane.right(), keptRight) - 6;
  if (right - left < metrics.horizontalAdvance(QStringLiteral("M…"))) return {};
  const QString text = metrics.elidedText(note, Qt::ElideRight, right - left);
  return {text, QRectF(left, lane.top(), metrics.horizontalAdvance(text), lane.height())};
}

void VideoTimelineView::drawLabel(QPainter& painter, const QString& text, const QColor& color,
                                  const std::optional<QString>& symbol, const QRectF& rect) const {
  const QFont font = Theme::font(11, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  const double textWidth = metrics.horizontalAdvance(text);
  const std::optional<SymbolImage> image =
      symbol ? symbolImage(*symbol, 10, Theme::FontWeight::semibold) : std::nullopt;
  const double symbolPart = image ? image->size().width() + 4 : 0;
  const double textTop = rect.center().y() - metrics.height() / 2;
  painter.setFont(font);
  painter.setPen(color);
  if (rect.width() >= symbolPart + textWidth) {
    double x = rect.center().x() - (symbolPart + textWidth) / 2;
    if (image) {
      image->draw(painter, QPointF(x, rect.center().y() - image->size().height() / 2), color);
      x += symbolPart;
    }
    painter.drawText(QPointF(x, textTop + metrics.ascent()), text);
  } else if (rect.width() >= textWidth) {
    painter.drawText(QPointF(rect.center().x() - textWidth / 2, textTop + metrics.ascent()), text);
  }
}

void VideoTimelineView::drawPreview(QPainter& painter, const QRectF& rect, const QColor& color) const {
  QPen pen(withAlpha(color, 0.7), 1);
  pen.setDashPattern({4, 3});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  drawLabel(painter, QStringLiteral("+"), color, std::nullopt, rect);
}

void VideoTimelineView::drawSegment(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& accent,
                                    bool selected) const {
  QPainterPath path;
  path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.fillPath(path, fill);
  painter.strokePath(path, selected ? QPen(withAlpha(Qt::white, 0.9), 1.5) : QPen(withAlpha(accent, 0.55), 1));
  if (selected && rect.width() > 16) {
    QPainterPath grips;
    grips.addRoundedRect(QRectF(rect.left() + 4, rect.center().y() - 6, 2, 12), 1, 1);
    grips.addRoundedRect(QRectF(rect.right() - 6, rect.center().y() - 6, 2, 12), 1, 1);
    painter.fillPath(grips, withAlpha(Qt::white, 0.85));
  }
}

void VideoTimelineView::drawTrimHandle(QPainter& painter, double x, double y, double height, bool isStart) const {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(x, y, 12, height), 6, 6);
  path.addRect(isStart ? QRectF(x + 6, y, 6, height) : QRectF(x, y, 6, height));
  painter.fillPath(path, dark(Theme::accentAdaptive()));
  QPainterPath grip;
  grip.addRoundedRect(QRectF(x + 5, y + height / 2 - 11, 2, 22), 1, 1);
  painter.fillPath(grip, dark(Theme::white()));
}

}  // namespace pictavo
