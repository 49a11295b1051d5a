#include "pins/inspector/pixel_inspector_canvas.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "pins/inspector/centering_clip_view.h"
#include "pins/inspector/pixel_sampler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pictavo {

PixelInspectorCanvas::PixelInspectorCanvas(const QImage& image, AppSettings& settings, QWidget* parent)
    : QAbstractScrollArea(parent), cg_(image), settings_(settings) {
  useThemedScrollBars(this);
  // The painter converts anything else on every draw: once here, then only the visible part is drawn.
  const QImage::Format format = cg_.format();
  shown_ = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32
               ? cg_
               : cg_.convertToFormat(cg_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  setIdentifier(viewport(), QStringLiteral("inspector.canvas"));
  viewport()->setAccessibleName(L10n::localized(QStringLiteral("Screenshot for measuring and picking colors")));
  viewport()->setAccessibleDescription(L10n::localized(
      QStringLiteral("Arrow keys move the point that is read out; Return picks its color and Tab copies it.")));
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::CrossCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(16);
  verticalScrollBar()->setSingleStep(16);
  updateScrollBars();
}

double PixelInspectorCanvas::unit() const { return 1 / std::max(magnification_, 0.01); }

QRectF PixelInspectorCanvas::visibleRect() const {
  const double m = magnification_;
  const QSizeF size(viewport()->width() / m, viewport()->height() / m);
  const double left = horizontalScrollBar()->value() / m;
  const double top = verticalScrollBar()->value() / m;
  const QRectF proposed(QPointF(left, cg_.height() - top - size.height()), size);
  return CenteringClipView::constrainBoundsRect(proposed, QSizeF(cg_.size()));
}

QPointF PixelInspectorCanvas::toCanvas(QPointF point) const {
  const QRectF visible = visibleRect();
  return {visible.left() + point.x() / magnification_, visible.bottom() - point.y() / magnification_};
}

QPointF PixelInspectorCanvas::toViewport(QPointF point) const {
  const QRectF visible = visibleRect();
  return {(point.x() - visible.left()) * magnification_, (visible.bottom() - point.y()) * magnification_};
}

QRectF PixelInspectorCanvas::toViewport(const QRectF& rect) const {
  const QPointF topLeft = toViewport(QPointF(rect.left(), rect.bottom()));
  return {topLeft, rect.size() * magnification_};
}

void PixelInspectorCanvas::updateScrollBars() {
  settingScroll_ = true;
  const QSize view = viewport()->size();
  const auto range = [&](QScrollBar* bar, double content, int page) {
    bar->setRange(0, std::max(0, int(std::ceil(content - page))));
    bar->setPageStep(std::max(1, page));
  };
  range(horizontalScrollBar(), cg_.width() * magnification_, view.width());
  range(verticalScrollBar(), cg_.height() * magnification_, view.height());
  settingScroll_ = false;
}

void PixelInspectorCanvas::place(QPointF canvas, QPointF at) {
  settingScroll_ = true;
  horizontalScrollBar()->setValue(int(std::lround(canvas.x() * magnification_ - at.x())));
  verticalScrollBar()->setValue(int(std::lround((cg_.height() - canvas.y()) * magnification_ - at.y())));
  settingScroll_ = false;
}

void PixelInspectorCanvas::setMagnification(double magnification, std::optional<QPointF> anchor) {
  magnification = std::clamp(magnification, minimumMagnification_, maximumMagnification_);
  const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
  const QPointF fixed = toCanvas(at);
  magnification_ = magnification;
  updateScrollBars();
  place(fixed, at);
  viewport()->update();
  if (onBoundsChanged) onBoundsChanged();
}

void PixelInspectorCanvas::setMinimumMagnification(double value) {
  minimumMagnification_ = std::min(value, maximumMagnification_);
  if (magnification_ < minimumMagnification_) setMagnification(minimumMagnification_);
}

void PixelInspectorCanvas::scrollToVisible(const QRectF& rect) {
  const QRectF visible = visibleRect();
  QPointF centre = visible.center();
  if (rect.left() < visible.left()) centre.rx() -= visible.left() - rect.left();
  else if (rect.right() > visible.right()) centre.rx() += rect.right() - visible.right();
  if (rect.top() < visible.top()) centre.ry() -= visible.top() - rect.top();
  else if (rect.bottom() > visible.bottom()) centre.ry() += rect.bottom() - visible.bottom();
  if (centre != visible.center()) place(centre, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PixelInspectorCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
  if (onBoundsChanged) onBoundsChanged();
}

void PixelInspectorCanvas::scrollContentsBy(int, int) {
  viewport()->update();
  if (onBoundsChanged) onBoundsChanged();
}

void PixelInspectorCanvas::setMode(InspectorMode mode) {
  mode_ = mode;
  viewport()->update();
  updateCursor(location_);
}

void PixelInspectorCanvas::setPendingGuide(std::optional<InspectorGuide> guide) {
  pendingGuide_ = guide;
  viewport()->update();
}

void PixelInspectorCanvas::setOverlay(const QImage& overlay) {
  overlay_ = overlay.isNull() || overlay.format() == QImage::Format_ARGB32_Premultiplied
                 ? overlay
                 : overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  viewport()->update();
  if (onOverlayChanged) onOverlayChanged();
}

void PixelInspectorCanvas::setOverlayOpacity(double opacity) {
  overlayOpacity_ = opacity;
  viewport()->update();
}

void PixelInspectorCanvas::setOverlayDifference(bool on) {
  overlayDifference_ = on;
  viewport()->update();
}

void PixelInspectorCanvas::setOverlayMatchesWidth(bool on) {
  overlayMatchesWidth_ = on;
  viewport()->update();
}

void PixelInspectorCanvas::setOverlayOffset(QPointF offset) {
  overlayOffset_ = offset;
  viewport()->update();
  if (onOverlayChanged) onOverlayChanged();
}

QRectF PixelInspectorCanvas::overlayRect() const {
  const double scale = overlayMatchesWidth_ ? cg_.width() / std::max(double(overlay_.width()), 1.0) : 1.0;
  return {overlayOffset_, QSizeF(overlay_.width() * scale, overlay_.height() * scale)};
}

void PixelInspectorCanvas::addGuide(InspectorGuide::Axis axis, double position) {
  const double limit = axis == InspectorGuide::Axis::horizontal ? cg_.height() : cg_.width();
  if (position < 0 || position > limit) return;
  guides_.push_back({axis, position});
  viewport()->update();
}

void PixelInspectorCanvas::clearRulers() {
  measurements_.clear();
  guides_.clear();
  movingGuide_.reset();
  drawing_.reset();
  viewport()->update();
  if (onMeasurementsChanged) onMeasurementsChanged();
}

void PixelInspectorCanvas::addMeasurement(const PixelMeasurement& measurement, std::optional<QString> name) {
  InspectorMeasurement made = InspectorMeasurement::make(measurement);
  if (name) made.name = *name;
  measurements_.push_back(std::move(made));
  viewport()->update();
  if (onMeasurementsChanged) onMeasurementsChanged();
}

void PixelInspectorCanvas::renameMeasurement(const QUuid& id, const QString& name) {
  const auto found = std::ranges::find(measurements_, id, &InspectorMeasurement::id);
  if (found != measurements_.end()) found->name = name;
}

void PixelInspectorCanvas::removeMeasurement(const QUuid& id) {
  std::erase_if(measurements_, [&](const InspectorMeasurement& measurement) { return measurement.id == id; });
  viewport()->update();
  if (onMeasurementsChanged) onMeasurementsChanged();
}

void PixelInspectorCanvas::copyColor(int format) {
  if (!currentColor_) return;
  const QString text = currentColor_->text(format);
  ClipboardHandOver::putText(text);
  if (onInfo) onInfo(L10n::localized(QStringLiteral("Copied %1")).arg(text));
}

void PixelInspectorCanvas::pick() {
  if (!currentColor_) return;
  const PixelColor picked = *currentColor_;
  settings_.addRecentColor(picked.text(0));
  copyColor(settings_.colorFormat());
  if (onColorPicked) onColorPicked(picked);
}

void PixelInspectorCanvas::updateHover(QPointF point) {
  location_ = QPointF(std::clamp(point.x(), 0.0, std::max(0.0, cg_.width() - 1.0)),
                      std::clamp(point.y(), 0.0, std::max(0.0, cg_.height() - 1.0)));
  const int column = int(std::floor(location_.x()));
  const int row = cg_.height() - 1 - int(std::floor(location_.y()));
  currentColor_ = PixelSampler::color(cg_, column, row);
  if (onHover) onHover(column, row, currentColor_);
}

QPointF PixelInspectorCanvas::snapped(QPointF point) const {
  const double distance = 6 * unit();
  QPointF result = point;
  for (const InspectorGuide& guide : guides_) {
    if (guide.axis == InspectorGuide::Axis::vertical && std::abs(guide.position - point.x()) < distance)
      result.setX(guide.position);
    if (guide.axis == InspectorGuide::Axis::horizontal && std::abs(guide.position - point.y()) < distance)
      result.setY(guide.position);
  }
  return result;
}

std::optional<std::size_t> PixelInspectorCanvas::guideIndex(QPointF point) const {
  const double distance = 3 * unit();
  for (std::size_t i = 0; i < guides_.size(); ++i) {
    const double along = guides_[i].axis == InspectorGuide::Axis::vertical ? point.x() : point.y();
    if (std::abs(guides_[i].position - along) < distance) return i;
  }
  return std::nullopt;
}

QRectF PixelInspectorCanvas::labelRect(const PixelMeasurement& measurement, double textWidth) const {
  const double k = unit();
  const QRectF area = bounds();
  const QSizeF size((textWidth + 16) * k, 24 * k);
  const auto inside = [&](const QRectF& pill) { return area.contains(pill); };
  const auto clampX = [&](QRectF& pill) {
    if (area.width() < pill.width()) return;
    if (pill.left() < area.left()) pill.moveLeft(area.left());
    if (pill.right() > area.right()) pill.moveRight(area.right());
  };
  const QPointF start = measurement.start, end = measurement.end;
  switch (measurement.kind()) {
    case PixelMeasurement::Kind::horizontal: {
      const double y = start.y();
      QRectF pill(QPointF((start.x() + end.x()) / 2 - size.width() / 2, y - 13 * k - size.height()), size);
      if (!inside(pill) && pill.top() < area.top()) pill.moveTop(y + 13 * k);
      clampX(pill);
      return pill;
    }
    case PixelMeasurement::Kind::vertical: {
      const double x = start.x();
      QRectF pill(QPointF(x + 13 * k, (start.y() + end.y()) / 2 - size.height() / 2), size);
      if (!inside(pill) && pill.right() > area.right()) pill.moveRight(x - 13 * k);
      if (area.height() >= pill.height()) {
        if (pill.top() < area.top()) pill.moveTop(area.top());
        if (pill.bottom() > area.bottom()) pill.moveBottom(area.bottom());
      }
      return pill;
    }
    case PixelMeasurement::Kind::box: break;
  }
  const QRectF box = QRectF(start, end).normalized();
  QRectF pill(QPointF(box.center().x() - size.width() / 2, box.top() - 4 * k - size.height()), size);
  if (!inside(pill) && pill.top() < area.top()) pill.moveTop(box.bottom() + 4 * k);
  clampX(pill);
  return pill;
}

}  // namespace pictavo
