#include "capture/delivery/quickpanel/quick_video_preview.h"

#include "capture/delivery/quickpanel/quick_drawing.h"
#include "foundation/format/format.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

QuickVideoPreview::QuickVideoPreview(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

std::size_t QuickVideoPreview::frameIndex(std::size_t count, double fraction) {
  if (count == 0) return 0;
  return std::min(count - 1, std::size_t(std::floor(double(count) * std::clamp(fraction, 0.0, 1.0))));
}

void QuickVideoPreview::scrub(double fraction) {
  const bool starting = !scrubFraction_;
  if (starting && onScrubStart) onScrubStart();
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  if (starting || *scrubFraction_ != clamped) {
    scrubFraction_ = clamped;
    update();
  }
}

void QuickVideoPreview::endScrub() {
  if (!scrubFraction_) return;
  scrubFraction_.reset();
  update();
}

void QuickVideoPreview::enterEvent(QEnterEvent* event) { scrub(event->position().x() / std::max(width(), 1)); }
void QuickVideoPreview::mouseMoveEvent(QMouseEvent* event) {
  scrub(event->position().x() / std::max(width(), 1));
  event->ignore();
}
void QuickVideoPreview::leaveEvent(QEvent*) { endScrub(); }

std::optional<QImage> QuickVideoPreview::shownImage() const {
  if (scrubFraction_ && frames && !frames->empty()) {
    const auto& frame = (*frames)[frameIndex(frames->size(), *scrubFraction_)];
    if (frame) return frame;
  }
  return image;
}

void QuickVideoPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Rounded at the top only: the card's body continues below.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 12), 12, 12);
  painter.setClipPath(clip);
  QuickDrawing::drawImage(painter, shownImage(), QRectF(rect()), false, false, 0, effectiveAppearance(this));
  const double w = width();
  const double h = height();
  const QFont badgeFont = Theme::font(11, Theme::FontWeight::bold);
  const double badgeWidth = std::ceil(QFontMetricsF(badgeFont).horizontalAdvance(badge)) + 12;
  QuickDrawing::drawPill(painter, QRectF(8, 8, badgeWidth, 18), badge, badgeFont);
  const QFont mono = Theme::monoFont(11);
  if (!scrubFraction_) {
    const QString text = Format::duration(duration);
    const double pill = std::ceil(QFontMetricsF(mono).horizontalAdvance(text)) + 10;
    QuickDrawing::drawPill(painter, QRectF(std::round(w - 8 - pill), h - 8 - 18, pill, 18), text, mono);
    return;
  }
  const double f = *scrubFraction_;
  const double progress = std::round(w * f);
  const Appearance light{};
  QColor track = Theme::hudShade().resolve(light);
  track.setAlphaF(0.18);
  painter.fillRect(QRectF(0, h - 4, w, 4), track);
  const QColor accent = Theme::accent().resolve(light);
  painter.fillRect(QRectF(0, h - 4, progress, 4), accent);
  QColor head = accent;
  head.setAlphaF(0.7);
  painter.fillRect(QRectF(std::min(progress, w - 2), 0, 2, h), head);
  const QString time = Format::duration(f * duration);
  const double pill = std::ceil(QFontMetricsF(mono).horizontalAdvance(time)) + 10;
  const double centre = std::min(std::max(progress, pill / 2 + 4), w - pill / 2 - 4);
  QuickDrawing::drawPill(painter, QRectF(std::round(centre - pill / 2), h - 12 - 18, pill, 18), time, mono);
}

}  // namespace pictavo
