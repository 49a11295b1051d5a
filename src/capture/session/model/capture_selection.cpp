#include "capture/session/model/capture_selection.h"

#include "capture/store/capture_work.h"
#include "foundation/l10n/l10n.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>

namespace pictavo {

std::optional<QImage> compositeCursor(const QImage& image, const CursorSnapshot& cursor, const QRectF& area) {
  if (image.isNull()) return std::nullopt;
  const double scale = image.width() / std::max(area.width(), 1.0);
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) return std::nullopt;
  result.setColorSpace(image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));
  const QRectF frame((cursor.frame.x() - area.x()) * scale, (cursor.frame.y() - area.y()) * scale,
                     cursor.frame.width() * scale, cursor.frame.height() * scale);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The frame counts y upwards from the image's bottom edge.
  painter.drawImage(QRectF(frame.x(), result.height() - frame.y() - frame.height(), frame.width(), frame.height()),
                    cursor.image);
  painter.end();
  return result;
}

std::expected<CaptureDocument, CaptureError> CaptureSelection::document(const QDateTime& date) const {
  QImage base = image;
  if (cursor) {
    if (auto drawn = compositeCursor(image, *cursor, QRectF(QPointF(0, 0), logicalSize))) base = std::move(*drawn);
  }
  auto made = CaptureDocument::make(base, logicalSize, annotations, title, kind, sourceApp);
  if (!made) return made;
  made->windowShadow = windowShadow;
  made->createdAt = date;
  return made;
}

void CaptureSelection::makeDocument(
    bool alwaysAsync, std::function<void(std::expected<CaptureDocument, CaptureError>)> completion) const {
  const QDateTime date = QDateTime::currentDateTimeUtc();
  const double pixelCount = double(image.width()) * image.height();
  using Result = std::expected<CaptureDocument, CaptureError>;
  CaptureWork::perform<Result>(
      L10n::localized(QStringLiteral("Saving screenshot…")), pixelCount, alwaysAsync,
      [selection = *this, date]() -> Result { return selection.document(date); }, std::move(completion));
}

}  // namespace pictavo
