// The segment lanes (zooms, speed-ups, masks, hidden pointer), the two waveform lanes and the cut overlay.
#include "video/timeline/video_timeline_view.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "video/timeline/video_editor_format.h"
#include "video/timeline/video_editor_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

using VideoEditorStyle::dark;
using VideoEditorStyle::withAlpha;

template <class Segment>
void VideoTimelineView::drawSegmentLane(
    QPainter& painter, const QRectF& lane, const std::vector<Segment>& segments, std::optional<QUuid> selected,
    std::optional<double> hover, double previewLength, const QString& note, const QColor& fill, const QColor& marked,
    const QColor& accent, const std::function<std::pair<QString, std::optional<QString>>(const Segment&)>& label) const {
  drawTrack(painter, lane, segments.empty() && !hover ? std::optional(note) : std::nullopt);
  if (!(duration_ > 0)) return;
  if (hover && !drag_) {
    const double e = *hover + std::min(duration_, previewLength);
    const QRectF rect(xForTime(*hover), lane.top() + 2, std::max(xForTime(e) - xForTime(*hover), 2.0),
                      lane.height() - 4);
    drawPreview(painter, rect.intersected(lane.adjusted(0, 2, 0, -2)), accent);
  }
  for (const Segment& segment : segments) {
    const double x0 = xForTime(segment.start);
    const QRectF rect(x0, lane.top() + 2, std::max(xForTime(segment.end) - x0, 2.0), lane.height() - 4);
    const bool isMarked = selected && segment.id == *selected;
    drawSegment(painter, rect, isMarked ? marked : fill, accent, isMarked);
    const auto [text, symbol] = label(segment);
    drawLabel(painter, text, Qt::white, symbol, rect.adjusted(8, 0, -8, 0));
  }
}

void VideoTimelineView::drawZoomLane(QPainter& painter) const {
  drawSegmentLane<VideoZoom>(
      painter, bandRect(zoomBand), zooms_, selectedZoom_, hoverTime_, VideoZoom::defaultLength,
      L10n::localized(QStringLiteral("Click to add a zoom")), VideoEditorStyle::zoomFill(),
      VideoEditorStyle::zoomSelected(), VideoEditorStyle::zoomAccent(), [](const VideoZoom& zoom) {
        return std::pair{VideoEditorFormat::rate(zoom.scale),
                         std::optional<QString>(zoom.focus ? QStringLiteral("plus.magnifyingglass")
                                                           : QStringLiteral("cursorarrow"))};
      });
}

void VideoTimelineView::drawSpeedLane(QPainter& painter) const {
  drawSegmentLane<VideoSpeed>(painter, bandRect(speedBand), speeds_, selectedSpeed_, hoverSpeedTime_,
                              VideoSpeed::defaultLength, L10n::localized(QStringLiteral("Click to speed up a part")),
                              VideoEditorStyle::speedFill(), VideoEditorStyle::speedSelected(),
                              VideoEditorStyle::speedAccent(), [](const VideoSpeed& speed) {
                                return std::pair{VideoEditorFormat::rate(speed.rate),
                                                 std::optional<QString>(QStringLiteral("hare.fill"))};
                              });
}

void VideoTimelineView::drawPointerLane(QPainter& painter) const {
  const QString note = canHidePointer_ ? L10n::localized(QStringLiteral("Click to hide the pointer for a part"))
                                       : pointerNote_;
  const QString hidden = L10n::localized(QStringLiteral("Hidden"));
  drawSegmentLane<VideoPointerHide>(painter, laneRect(OptionalLane::pointer), pointerHides_, selectedPointerHide_,
                                    hoverHideTime_, VideoPointerHide::defaultLength, note,
                                    VideoEditorStyle::pointerFill(), VideoEditorStyle::pointerSelected(),
                                    VideoEditorStyle::pointerAccent(), [&hidden](const VideoPointerHide&) {
                                      return std::pair{hidden, std::optional<QString>(QStringLiteral("eye.slash"))};
                                    });
}

void VideoTimelineView::drawMaskLane(QPainter& painter) const {
  const QRectF lane = laneRect(OptionalLane::masks);
  drawTrack(painter, lane,
            masks_.empty() && !hoverMaskTime_
                ? std::optional(L10n::localized(QStringLiteral("Click to blur, pixelate or highlight part of the picture")))
                : std::nullopt);
  if (!(duration_ > 0)) return;
  if (hoverMaskTime_ && !drag_) {
    const double h = *hoverMaskTime_;
    const double e = h + std::min(duration_, VideoMask::defaultDuration);
    const QRectF rect(xForTime(h), lane.top() + 2, std::max(xForTime(e) - xForTime(h), 2.0), lane.height() - 4);
    drawPreview(painter, rect.intersected(lane.adjusted(0, 2, 0, -2)), VideoEditorStyle::maskAccent());
  }
  std::vector<const VideoMask*> order;
  for (const VideoMask& mask : masks_)
    if (!(selectedMask_ && mask.id == *selectedMask_)) order.push_back(&mask);
  for (const VideoMask& mask : masks_)
    if (selectedMask_ && mask.id == *selectedMask_) order.push_back(&mask);
  const auto n = double(maskRows_.count);
  const double rowHeight = ((lane.height() - 4) - (n - 1) * 2) / n;
  for (const VideoMask* mask : order) {
    const auto row = double(maskRows_.rows.value(mask->id, 0));
    const double h = std::max(rowHeight, 2.0);
    const double x0 = xForTime(mask->start);
    const QRectF rect(x0, lane.top() + 2 + row * (h + 2), std::max(xForTime(mask->end) - x0, 2.0), h);
    const bool marked = selectedMask_ && mask->id == *selectedMask_;
    drawSegment(painter, rect, marked ? VideoEditorStyle::maskSelected() : VideoEditorStyle::maskFill(),
                VideoEditorStyle::maskAccent(), marked);
    if (h >= 14) drawLabel(painter, title(mask->kind), Qt::white, symbolName(mask->kind), rect.adjusted(8, 0, -8, 0));
  }
}

void VideoTimelineView::drawCaptionLane(QPainter& painter) const {
  const QRectF lane = laneRect(OptionalLane::captions);
  drawTrack(painter, lane, std::nullopt);
  if (!(duration_ > 0)) return;
  std::optional<std::int64_t> current = Drag::captionIndex(drag_);
  if (!current)
    if (const auto index = captionLineIndex(captionLines(), playhead_)) current = *index;
  const QFont font = Theme::font(11, Theme::FontWeight::medium);
  const QFontMetricsF metrics(font);
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  painter.setFont(font);
  const double windowStart = visibleStart_, windowEnd = visibleStart_ + shownLength();
  const auto frameOf = [&](const CaptionLine& line) {
    const double x0 = xForTime(line.start);
    return QRectF(x0, lane.top() + 2, std::max(xForTime(line.end) - x0, 2.0), lane.height() - 4);
  };
  const auto drawLine = [&](std::size_t i, bool isCurrent) {
    const QRectF rect = frameOf(captionLines()[i]);
    drawSegment(painter, rect, isCurrent ? VideoEditorStyle::captionCurrent() : VideoEditorStyle::captionFill(),
                VideoEditorStyle::captionAccent(), isCurrent);
    const double inset = isCurrent ? 9 : 6;
    const QRectF text = rect.adjusted(inset, 0, -inset, 0);
    if (text.width() < 14) return;
    painter.setPen(Qt::white);
    painter.drawText(QPointF(text.left(), rect.center().y() - lineHeight / 2 + metrics.ascent()),
                     metrics.elidedText(captionText(i), Qt::ElideRight, text.width()));
  };
  // Lines too short for their own width that overlap are drawn as one band: a long transcript zoomed out puts
  // hundreds of lines on a pixel. The current line is drawn last, over its neighbours.
  std::optional<QRectF> band;
  const auto drawBand = [&] {
    if (band) drawSegment(painter, *band, VideoEditorStyle::captionFill(), VideoEditorStyle::captionAccent(), false);
    band.reset();
  };
  std::optional<std::size_t> shownCurrent;
  for (std::size_t i = 0; i < captionLines().size(); ++i) {
    const CaptionLine& line = captionLines()[i];
    // Lines outside the window are skipped before any text is measured.
    if (line.end < windowStart || line.start > windowEnd) continue;
    if (current && std::int64_t(i) == *current) {
      shownCurrent = i;
      continue;
    }
    const QRectF rect = frameOf(line);
    if (xForTime(line.end) - rect.left() >= 2) {
      drawBand();
      drawLine(i, false);
    } else if (band && rect.left() < band->right()) {
      band = band->united(rect);
    } else {
      drawBand();
      band = rect;
    }
  }
  drawBand();
  if (shownCurrent) drawLine(*shownCurrent, true);
}

const QString& VideoTimelineView::captionText(std::size_t index) const {
  captionTexts_.resize(captionLines().size());
  auto& [rows, text] = captionTexts_[index];
  // Rows shared with the line compare at once; no rows join to no text.
  if (rows != captionLines()[index].rows) {
    rows = captionLines()[index].rows;
    text = captionLines()[index].text();
  }
  return text;
}

void VideoTimelineView::drawWaveformLane(QPainter& painter, const std::optional<std::vector<float>>& levels,
                                         bool hasTrack, bool muted, const QString& note, const QRectF& rect) const {
  QPainterPath track;
  track.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
  painter.fillPath(track, VideoEditorStyle::track());
  painter.strokePath(track, QPen(dark(Theme::separator()), 1));
  if (!hasTrack) {
    const QFont font = Theme::font(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(dark(Theme::textPlaceholder()));
    painter.drawText(QPointF(rect.left() + 10, rect.center().y() - metrics.height() / 2 + metrics.ascent()), note);
    return;
  }
  if (!levels || levels->empty() || !(duration_ > 0)) return;
  const QRectF inner = rect.adjusted(4, 4, -4, -4);
  const int bars = std::max(1, int(inner.width() / 3));
  const double length = shownLength();
  const double width = contentWidth();
  const double t0 = visibleStart_ + (inner.left() - sideInset) / width * length;
  const double step = (inner.width() / bars) / width * length;
  const auto n = std::int64_t(levels->size());
  const QColor normal = dark(Theme::accentText());
  const QColor dimmed = dark(Theme::separatorStrong());
  // Bars 2 points wide: plain rectangles, filled without antialiasing in two batches, one per colour.
  QVector<QRectF> bright, dim;
  for (int i = 0; i < bars; ++i) {
    const double a = t0 + i * step, b = a + step;
    if (a >= duration_) break;
    auto lo = std::int64_t(a / duration_ * double(n));
    if (lo >= n) break;
    lo = std::max<std::int64_t>(lo, 0);
    const auto hi = std::min(std::max(std::int64_t(std::ceil(b / duration_ * double(n))), lo + 1), n);
    const float peak = *std::max_element(levels->begin() + lo, levels->begin() + hi);
    const bool isDim = muted || std::ranges::any_of(speeds_, [a, b](const VideoSpeed& s) {
                         return s.start < b && s.end > a;
                       });
    const double h = std::max(inner.height() * double(peak), 2.0);
    (isDim ? dim : bright).append(QRectF(inner.left() + 3 * i, inner.center().y() - h / 2, 2, h));
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(normal);
  painter.drawRects(bright);
  painter.setBrush(dimmed);
  painter.drawRects(dim);
  painter.restore();
}

namespace {

// One 8 × 8 tile of a cut's band: the fill with a 45° hatch line rising to the right over it, so that a band is
// one fill of a tiled texture.
QBrush cutBandBrush(const QColor& fill, const QColor& hatch) {
  QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.fillRect(tile.rect(), fill);
  for (int x = 0; x < 8; ++x) painter.fillRect(QRect(x, 7 - x, 1, 1), hatch);
  painter.end();
  return QBrush(tile);
}

}  // namespace

void VideoTimelineView::drawCuts(QPainter& painter, const QRectF& area) const {
  std::vector<const VideoCut*> list;
  for (const VideoCut& cut : cuts_) list.push_back(&cut);
  if (pendingCut_) list.push_back(&*pendingCut_);
  const std::optional<SymbolImage> scissors = symbolImage(QStringLiteral("scissors"), 11, Theme::FontWeight::semibold);
  const double left = sideInset, right = sideInset + contentWidth();
  const QColor hatch = withAlpha(VideoEditorStyle::cutAccent(), 0.35);
  const QBrush plainBand = cutBandBrush(VideoEditorStyle::cutFill(), hatch);
  const QBrush highlightedBand = cutBandBrush(withAlpha(VideoEditorStyle::cutFill(), 0.34), hatch);
  // Tall columns filled without antialiasing take the rasteriser's fast path for rectangles.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const VideoCut* cut : list) {
    const double x0 = xForTime(cut->start);
    const QRectF r(x0, area.top(), std::max(xForTime(cut->end) - x0, 1.0), area.height());
    // Cuts wholly outside the content area would be clipped away.
    if (r.right() < left || r.left() > right) continue;
    const bool highlighted = (selectedCut_ && cut->id == *selectedCut_) || (pendingCut_ && cut->id == pendingCut_->id);
    // The hatch lines start at the band's bottom left corner.
    painter.setBrushOrigin(r.left(), r.bottom());
    painter.fillRect(r, highlighted ? highlightedBand : plainBand);
    const double e = highlighted ? 2 : 1;
    painter.fillRect(QRectF(r.left(), r.top(), e, r.height()), VideoEditorStyle::cutAccent());
    painter.fillRect(QRectF(r.right() - e, r.top(), e, r.height()), VideoEditorStyle::cutAccent());
    const QRectF s(x0, filmstripBand.y, std::max(xForTime(cut->end) - x0, 2.0), filmstripBand.height);
    if (highlighted && s.width() > 16) {
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath grips;
      grips.addRoundedRect(QRectF(s.left() + 4, s.center().y() - 8, 2, 16), 1, 1);
      grips.addRoundedRect(QRectF(s.right() - 6, s.center().y() - 8, 2, 16), 1, 1);
      painter.fillPath(grips, withAlpha(Qt::white, 0.9));
      painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (scissors && s.width() > scissors->size().width() + 18) {
      painter.save();
      painter.setOpacity(0.9);
      scissors->draw(painter, s.center() - QPointF(scissors->size().width() / 2, scissors->size().height() / 2),
                     Qt::white);
      painter.restore();
    }
  }
  painter.restore();
}

}  // namespace pictavo
