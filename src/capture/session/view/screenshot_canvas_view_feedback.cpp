// The hover feedback of ScreenshotCanvasView: selection frame, chips, crosshair and loupe.
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/view/overlay_crosshair.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "foundation/l10n/l10n.h"

namespace pictavo {

namespace {

constexpr int maximumChipTitle = 60;

QString windowChipHint(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::window: return L10n::localized(QStringLiteral("Click to capture the window"));
    case CaptureMode::text: return L10n::localized(QStringLiteral("Click to recognize text"));
    case CaptureMode::fullscreen: return L10n::localized(QStringLiteral("Click to capture"));
    default: return L10n::localized(QStringLiteral("Click to select the window"));
  }
}

bool isCreatingOrResizing(const DragMode& drag) {
  return std::holds_alternative<CanvasDrag::CreatingSelection>(drag) ||
         std::holds_alternative<CanvasDrag::ResizingSelection>(drag);
}

}  // namespace

bool ScreenshotCanvasView::showsCrosshair() const {
  const ScreenshotCanvasModel& m = *model_;
  const CaptureMode mode = m.mode();
  return CaptureOptions(settings_).showCrosshair() && m.mouseInside() && m.isIdle() && !delayMenu_ && !sizeMenu_ &&
         (mode == CaptureMode::area || mode == CaptureMode::text || mode == CaptureMode::scrolling) &&
         !chromeContains(m.mouseLocation());
}

void ScreenshotCanvasView::updateOverlay(bool animated) {
  if (!model_ || width() <= 0) return;
  const ScreenshotCanvasModel& m = *model_;
  const QRectF r = m.targetRect();
  std::optional<OverlaySelectionFrame::Shape> shape;
  if (r.width() > 1 && r.height() > 1) {
    OverlaySelectionFrame::Shape s;
    s.rect = widgetRect(r);
    if (m.isTargetingWindow()) {
      s.isHighlight = true;
      s.radius = r == m.bounds() ? 0 : 10;
    } else if (m.presetPreviewRect()) {
      s.handles = false;
    } else if (m.mode() == CaptureMode::text) {
      s.handles = isCreatingOrResizing(m.dragMode());
    } else {
      s.handles = true;
    }
    shape = s;
  }
  selectionFrame_->setShape(shape, m.mode() != CaptureMode::colorPicker, animated && isVisible());
  if (shape && m.isTargetingWindow()) {
    updateWindowChip(r);
  } else if (shape) {
    windowChip_->hide();
    if (const auto frame = sizeChipFrame(r)) {
      sizeChip_->setContent(OverlayChip::Content{{}, {}, m.sizeText(r), {}});
      const QRect geometry = widgetRect(*frame).toRect();
      if (sizeChip_->geometry() != geometry) sizeChip_->setGeometry(geometry);
      sizeChip_->show();
    } else {
      sizeChip_->hide();
    }
  } else {
    windowChip_->hide();
    sizeChip_->hide();
  }
  if (crosshair_->geometry() != rect()) crosshair_->setGeometry(rect());
  crosshair_->update(showsCrosshair() ? std::optional(m.mouseLocation()) : std::nullopt, m.pixelScale());
  updateLoupe();
}

void ScreenshotCanvasView::updateWindowChip(const QRectF& r) {
  const ScreenshotCanvasModel& m = *model_;
  OverlayChip::Content content;
  const auto& hovered = m.hoveredWindow();
  if (m.mode() != CaptureMode::fullscreen && hovered && hovered->windowID != 0) {
    QString title = hovered->ownerName;
    if (!hovered->title.isEmpty() && hovered->title != hovered->ownerName) title += QStringLiteral(" — ") + hovered->title;
    if (title.size() > maximumChipTitle) title = title.left(maximumChipTitle - 1) + QStringLiteral("…");
    content.title = title;
    content.symbol = QStringLiteral("macwindow");
  } else {
    content.title = L10n::localized(QStringLiteral("Full Screen"));
    content.symbol = QStringLiteral("display");
  }
  content.detail = m.sizeText(r);
  content.hint = windowChipHint(m.mode());
  const double w = OverlayChip::width(content, OverlayChip::padding);
  const double h = OverlayChip::height;
  const bool barShown = modeBar_->isVisibleTo(this);
  const QRectF bar = barShown ? canvasRect(modeBar_->geometry()).adjusted(-4, -4, 4, 4) : QRectF();
  double x = r.x();
  double y = r.y() + r.height() + 8;
  if (y + h > height() - 4 || (barShown && QRectF(x, y, w, h).intersects(bar))) {
    x = r.x() + 8;
    y = r.y() + r.height() - h - 8;
    if (barShown && QRectF(x, y, w, h).intersects(bar)) y = bar.y() + 4 - h - 10;
  }
  x = std::max(4.0, std::min(width() - w - 4, x));
  windowChip_->setContent(content);
  const QRect geometry = widgetRect(QRectF(x, y, w, h)).toRect();
  if (windowChip_->geometry() != geometry) windowChip_->setGeometry(geometry);
  windowChip_->show();
  sizeChip_->hide();
}

bool ScreenshotCanvasView::loupeFits(QPointF origin, const std::vector<QRectF>& obstacles) const {
  const QRectF frame(origin, QSizeF(OverlayLoupeView::viewSize));
  if (frame.y() < 8 || frame.y() + frame.height() > height() - 8) return false;
  return std::none_of(obstacles.begin(), obstacles.end(), [&](const QRectF& o) { return o.intersects(frame); });
}

void ScreenshotCanvasView::updateLoupe() {
  const ScreenshotCanvasModel& m = *model_;
  if (!m.showsLoupe() || m.screenImage().isNull() || m.isAwaitingScreenImage()) {
    loupe_->hide();
    return;
  }
  const QPointF p = m.mouseLocation();
  const QSizeF size(OverlayLoupeView::viewSize);
  loupe_->setImage(m.screenImage());
  loupe_->setSample(OverlayLoupeView::Sample{p, m.pixel(p), double(height()), m.colorFormat(), m.copiedText()});
  double x = p.x() + 26;
  if (x + size.width() > width() - 8) x = p.x() - 26 - size.width();
  std::vector<QRectF> obstacles;
  if (hintBar_->isVisibleTo(this)) obstacles.push_back(canvasRect(hintBar_->geometry()));
  if (modeBar_->isVisibleTo(this)) obstacles.push_back(canvasRect(modeBar_->geometry()));
  const double below = p.y() - 16 - size.height();
  const double above = p.y() + 16;
  double y = below;
  if (loupeFits(QPointF(x, below), obstacles)) {
    y = below;
  } else if (loupeFits(QPointF(x, above), obstacles) || below < 8) {
    y = above;
  }
  const QPoint origin = widgetRect(QRectF(QPointF(x, y), size)).topLeft().toPoint();
  if (loupe_->pos() != origin) loupe_->move(origin);
  loupe_->resize(size.toSize());
  loupe_->show();
}

}  // namespace pictavo
