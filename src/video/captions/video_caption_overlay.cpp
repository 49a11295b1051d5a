#include "video/captions/video_caption_overlay.h"

#include "captions/caption_renderer.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

VideoCaptionOverlay::VideoCaptionOverlay(QWidget* parent) : QWidget(parent) {
  // Read as text whose value is the line being said; set before anything asks for its accessible element.
  setAccessibleRole(this, QAccessible::StaticText);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setIdentifier(this, QStringLiteral("video.captions.overlay"));
  setAccessibleName(L10n::localized(QStringLiteral("Captions")));
}

void VideoCaptionOverlay::setCaptions(std::shared_ptr<const CaptionRenderer> captions) {
  if (captions == captions_) return;
  captions_ = std::move(captions);
  recompute();
}

void VideoCaptionOverlay::setStyle(const CaptionStyle& style) {
  if (style == style_) return;
  style_ = style;
  recompute();
}

void VideoCaptionOverlay::setVisible(bool visible) {
  const bool changed = visible == isHidden();
  QWidget::setVisible(visible);
  if (changed) recompute();
}

void VideoCaptionOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  recompute();
}

std::optional<VideoCaptionOverlay::Area> VideoCaptionOverlay::captionArea() const {
  if (isHidden() || !captions_) return std::nullopt;
  const QRectF bounds(QPointF(0, 0), QSizeF(size()));
  const auto laid = captions_->layout(time_, bounds, style_);
  if (!laid) return std::nullopt;
  const double margin = std::ceil(0.7 * laid->fontSize + 2);
  // The layout's y points up; the view's points down.
  const QRectF pill(laid->pill.x(), bounds.height() - laid->pill.y() - laid->pill.height(), laid->pill.width(),
                    laid->pill.height());
  const QRectF grown = pill.adjusted(-margin, -margin, margin, margin);
  const QRect outward(QPoint(int(std::floor(grown.left())), int(std::floor(grown.top()))),
                      QPoint(int(std::ceil(grown.right())) - 1, int(std::ceil(grown.bottom())) - 1));
  return Area{outward, laid->line};
}

void VideoCaptionOverlay::recompute() {
  update();
  const auto area = captionArea();
  drawn_ = area ? std::optional<QRect>(area->rect) : std::nullopt;
  announce(area ? std::optional<int>(area->line) : std::nullopt);
}

void VideoCaptionOverlay::setTime(double time) {
  if (time == time_) return;
  time_ = time;
  const auto area = captionArea();
  if (drawn_) update(*drawn_);
  if (area) update(area->rect);
  drawn_ = area ? std::optional<QRect>(area->rect) : std::nullopt;
  announce(area ? std::optional<int>(area->line) : std::nullopt);
}

void VideoCaptionOverlay::announce(std::optional<int> line) {
  if (line == spokenLine_) return;
  spokenLine_ = line;
  QString text;
  if (line && captions_ && *line >= 0 && *line < int(captions_->lines().size()))
    text = captions_->lines()[std::size_t(*line)].text();
  setAccessibleValue(this, text);
}

void VideoCaptionOverlay::paintEvent(QPaintEvent*) {
  if (!captions_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  captions_->draw(time_, QRectF(rect()), painter, style_);
}

}  // namespace pictavo
