// Overlay feedback of ScreenshotCanvasModel: the selection frame's shape, the window and size chips, the
// crosshair and the loupe's place.
#include "capture/session/model/capture_options.h"
#include "capture/session/model/screenshot_canvas_model.h"
#include "foundation/l10n/l10n.h"

#include <algorithm>

namespace pictavo {

namespace {

constexpr double chipHeight = 26;
constexpr double chipPadding = 8;
constexpr double chipGap = 8;
constexpr double edgeInset = 4;
constexpr double modeBarClearance = 10;
constexpr double sizeChipGap = 6;
constexpr qsizetype longestWindowLabel = 60;
constexpr double loupeGap = 26;
constexpr double loupeLift = 16;
constexpr double loupeInset = 8;

QString windowChipHint(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::window:
      return L10n::localized(QStringLiteral("Click to capture the window"));
    case CaptureMode::text:
      return L10n::localized(QStringLiteral("Click to recognize text"));
    case CaptureMode::fullscreen:
      return L10n::localized(QStringLiteral("Click to capture"));
    default:
      return L10n::localized(QStringLiteral("Click to select the window"));
  }
}

QString windowLabel(const DetectedWindow& window) {
  QString label = window.ownerName;
  if (!window.title.isEmpty() && window.title != window.ownerName) label += QStringLiteral(" — ") + window.title;
  if (label.size() <= longestWindowLabel) return label;
  qsizetype cut = longestWindowLabel - 1;
  if (label.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
  return label.left(cut) + QStringLiteral("…");
}

}  // namespace

bool ScreenshotCanvasModel::showsCrosshair() const {
  if (!CaptureOptions(settings_).showCrosshair() || !mouseInside_ || isSelectionLocked_ || !isIdle()) return false;
  if (chrome_.menus && (chrome_.menus->delayMenuFrame() || chrome_.menus->sizeMenuFrame() ||
                        chrome_.menus->chromeContains(mouseLocation_))) {
    return false;
  }
  return mode_ == CaptureMode::area || mode_ == CaptureMode::text || mode_ == CaptureMode::scrolling;
}

bool ScreenshotCanvasModel::loupeFits(QPointF origin, const QList<QRectF>& avoiding) const {
  const QRectF loupe(origin, CanvasOverlayFeedback::loupeSize);
  if (loupe.y() < loupeInset || loupe.y() + loupe.height() > size_.height() - loupeInset) return false;
  return std::ranges::none_of(avoiding, [&](const QRectF& frame) { return frame.intersects(loupe); });
}

std::optional<QPointF> ScreenshotCanvasModel::loupeOrigin() const {
  if (!showsLoupe()) return std::nullopt;
  const QPointF p = mouseLocation_;
  const QSizeF loupe = CanvasOverlayFeedback::loupeSize;
  double x = p.x() + loupeGap;
  if (x + loupe.width() > size_.width() - loupeInset) x = p.x() - loupeGap - loupe.width();
  QList<QRectF> obstacles;
  if (chrome_.metrics) {
    if (const auto hintBar = chrome_.metrics->hintBarFrame()) obstacles << *hintBar;
    if (const auto modeBar = chrome_.metrics->modeBarFrame()) obstacles << *modeBar;
  }
  const double below = p.y() - loupeLift - loupe.height();
  const double above = p.y() + loupeLift;
  if (loupeFits(QPointF(x, below), obstacles)) return QPointF(x, below);
  if (loupeFits(QPointF(x, above), obstacles) || below < loupeInset) return QPointF(x, above);
  return QPointF(x, below);
}

std::optional<QRectF> ScreenshotCanvasModel::sizeChipFrame(const QRectF& rect) const {
  if (!(rect.width() > 1 && rect.height() > 1)) return std::nullopt;
  // Room for the buttons inside the chip: two in area mode, none in text mode, one elsewhere.
  double reserve = chipPadding;
  if (isSelectionLocked_ && mode_ == CaptureMode::area) reserve = 54;
  if (isSelectionLocked_ && mode_ != CaptureMode::area && mode_ != CaptureMode::text) reserve = 30;
  const CanvasChipContent content{std::nullopt, std::nullopt, sizeText(rect), std::nullopt};
  const double width = chrome_.metrics ? chrome_.metrics->chipWidth(content, reserve) : reserve;
  double x = rect.x();
  double y = rect.y() + rect.height() + sizeChipGap;
  if (y + chipHeight > size_.height() - edgeInset) {
    x = rect.x() + sizeChipGap;
    y = rect.y() + rect.height() - chipHeight - sizeChipGap;
  }
  x = std::max(edgeInset, std::min(size_.width() - width - edgeInset, x));
  return QRectF(x, y, width, chipHeight);
}

std::optional<CanvasChip> ScreenshotCanvasModel::windowChip(const QRectF& r) const {
  CanvasChip chip;
  if (mode_ != CaptureMode::fullscreen && hoveredWindow_ && hoveredWindow_->windowID != 0) {
    chip.content.symbol = QStringLiteral("macwindow");
    chip.content.title = windowLabel(*hoveredWindow_);
  } else {
    chip.content.symbol = QStringLiteral("display");
    chip.content.title = L10n::localized(QStringLiteral("Full Screen"));
  }
  chip.content.detail = sizeText(r);
  chip.content.hint = windowChipHint(mode_);
  const double width = chrome_.metrics ? chrome_.metrics->chipWidth(chip.content, chipPadding) : chipPadding;
  const std::optional<QRectF> modeBar = chrome_.metrics ? chrome_.metrics->modeBarFrame() : std::nullopt;
  const auto hitsModeBar = [&](const QRectF& frame) {
    return modeBar && frame.intersects(modeBar->adjusted(-edgeInset, -edgeInset, edgeInset, edgeInset));
  };
  double x = r.x();
  double y = r.y() + r.height() + chipGap;
  if (y + chipHeight > size_.height() - edgeInset || hitsModeBar(QRectF(x, y, width, chipHeight))) {
    x = r.x() + chipGap;
    y = r.y() + r.height() - chipHeight - chipGap;
    if (hitsModeBar(QRectF(x, y, width, chipHeight))) y = modeBar->y() - chipHeight - modeBarClearance;
  }
  x = std::max(edgeInset, std::min(size_.width() - width - edgeInset, x));
  chip.frame = QRectF(x, y, width, chipHeight);
  return chip;
}

std::optional<CanvasOverlayFeedback> ScreenshotCanvasModel::overlayFeedback() const {
  if (size_.width() <= 0) return std::nullopt;
  CanvasOverlayFeedback feedback;
  feedback.dims = mode_ != CaptureMode::colorPicker;
  const QRectF r = targetRect();
  if (r.width() > 1 && r.height() > 1) {
    CanvasFrameShape shape{r};
    if (isTargetingWindow()) {
      shape.isHighlight = true;
      shape.radius = r == bounds() ? 0 : 10;
      feedback.windowChip = windowChip(r);
    } else {
      if (presetPreviewRect()) {
        shape.handles = false;
      } else if (mode_ == CaptureMode::text) {
        shape.handles = isCreatingOrResizing();
      } else {
        shape.handles = true;
      }
      if (const auto frame = sizeChipFrame(r)) {
        feedback.sizeChip = CanvasChip{{std::nullopt, std::nullopt, sizeText(r), std::nullopt}, *frame};
      }
    }
    feedback.frame = shape;
  }
  if (showsCrosshair()) feedback.crosshair = mouseLocation_;
  feedback.loupeOrigin = loupeOrigin();
  if (feedback.loupeOrigin) feedback.loupePixel = pixel(mouseLocation_);
  return feedback;
}

}  // namespace pictavo
