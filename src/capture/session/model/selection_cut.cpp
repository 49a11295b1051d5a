#include "capture/session/model/selection_cut.h"

#include "foundation/l10n/l10n.h"

#include <cmath>

namespace pictavo {

namespace {
constexpr double minimumCutSide = 2;
constexpr double pixelEdgeTolerance = 0.01;
}  // namespace

std::optional<SelectionCut::Crop> SelectionCut::pixelCrop(const QImage& image, QSizeF bounds, const QRectF& rect) {
  if (rect.width() < minimumCutSide || rect.height() < minimumCutSide) return std::nullopt;
  if (image.isNull() || bounds.width() <= 0 || bounds.height() <= 0) return std::nullopt;
  const double sx = image.width() / bounds.width();
  const double sy = image.height() / bounds.height();
  const double top = bounds.height() - (rect.y() + rect.height());
  const double bottom = bounds.height() - rect.y();
  const double x0 = std::floor(rect.x() * sx + pixelEdgeTolerance);
  const double y0 = std::floor(top * sy + pixelEdgeTolerance);
  const double x1 = std::ceil((rect.x() + rect.width()) * sx - pixelEdgeTolerance);
  const double y1 = std::ceil(bottom * sy - pixelEdgeTolerance);
  const double left = std::max(x0, 0.0);
  const double upper = std::max(y0, 0.0);
  const double right = std::min(x1, double(image.width()));
  const double lower = std::min(y1, double(image.height()));
  if (right - left < minimumCutSide || lower - upper < minimumCutSide) return std::nullopt;
  const QRect pixels(int(left), int(upper), int(right - left), int(lower - upper));
  const QRectF points(left / sx, bounds.height() - lower / sy, (right - left) / sx, (lower - upper) / sy);
  return Crop{pixels, points};
}

std::expected<CaptureSelection, CaptureError> SelectionCut::selection(const Source& source,
                                                                       const std::optional<DetectedWindow>& window,
                                                                       const std::vector<AnnotationItem>& annotations,
                                                                       const QRectF& rect) {
  const auto crop = pixelCrop(source.screenImage, source.bounds, rect);
  if (!crop) return std::unexpected(CaptureError::imageUnavailable());
  const QRectF& area = crop->points;
  CaptureSelection result;
  result.image = source.screenImage.copy(crop->pixels);
  if (result.image.isNull()) return std::unexpected(CaptureError::imageUnavailable());
  result.logicalSize = area.size();

  if (source.showsCursor && source.cursorSnapshot && source.cursorSnapshot->frame.intersects(area)) {
    result.cursor = CursorSnapshot{source.cursorSnapshot->image,
                                   source.cursorSnapshot->frame.translated(-area.x(), -area.y())};
  }

  if (window) {
    result.sourceApp = window->ownerName;
  } else {
    for (const auto& candidate : source.detectedWindows) {
      if (candidate.windowID != 0 && candidate.frame.contains(area.center())) {
        result.sourceApp = candidate.ownerName;
        break;
      }
    }
  }
  if (result.sourceApp && result.sourceApp->isEmpty()) result.sourceApp.reset();

  const bool coversScreen = std::abs(area.width() - source.bounds.width()) < 0.5 &&
                            std::abs(area.height() - source.bounds.height()) < 0.5;
  const bool fullScreen = coversScreen && !window;
  result.kind = window ? CaptureKind::window : (fullScreen ? CaptureKind::fullscreen : CaptureKind::area);

  if (window && !window->title.isEmpty()) {
    result.title = window->title;
  } else {
    result.title = L10n::localized(fullScreen ? QStringLiteral("Full Screen") : QStringLiteral("Screenshot"));
  }

  result.annotations.reserve(annotations.size());
  for (const auto& item : annotations) result.annotations.push_back(item.offset(QPointF(-area.x(), -area.y())));

  if (fullScreen) result.sourceApp.reset();
  if (window && std::abs(area.width() - window->frame.width()) < 1 &&
      std::abs(area.height() - window->frame.height()) < 1) {
    result.windowID = window->windowID;
  }
  return result;
}

}  // namespace pictavo
