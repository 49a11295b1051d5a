#include "annotate/image_turn.h"

#include "foundation/l10n/l10n.h"

#include <QColorSpace>
#include <QTransform>

namespace pictavo::ImageTurns {

QString title(ImageTurn turn) {
  switch (turn) {
    case ImageTurn::left: return L10n::lookup(QStringLiteral("Rotate Left"));
    case ImageTurn::right: return L10n::lookup(QStringLiteral("Rotate Right"));
    case ImageTurn::horizontal: return L10n::lookup(QStringLiteral("Flip Horizontal"));
    case ImageTurn::vertical: return L10n::lookup(QStringLiteral("Flip Vertical"));
  }
  return {};
}

bool isFlip(ImageTurn turn) { return turn == ImageTurn::horizontal || turn == ImageTurn::vertical; }

QPointF turnedPoint(ImageTurn turn, QPointF p, QSizeF size) {
  const double w = size.width(), h = size.height();
  switch (turn) {
    case ImageTurn::left: return {h - p.y(), p.x()};
    case ImageTurn::right: return {p.y(), w - p.x()};
    case ImageTurn::horizontal: return {w - p.x(), p.y()};
    case ImageTurn::vertical: return {p.x(), h - p.y()};
  }
  return p;
}

QRectF turnedRect(ImageTurn turn, const QRectF& rect, QSizeF size) {
  const QPointF a = turnedPoint(turn, QPointF(rect.left(), rect.top()), size);
  const QPointF b = turnedPoint(turn, QPointF(rect.right(), rect.bottom()), size);
  return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QSizeF turnedSize(ImageTurn turn, QSizeF size) { return isFlip(turn) ? size : size.transposed(); }

std::optional<QImage> apply(ImageTurn turn, const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QImage source = image;
  const bool deep = source.depth() > 32 || source.format() == QImage::Format_RGBA64 ||
                    source.format() == QImage::Format_RGBA64_Premultiplied;
  const QImage::Format format = deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied;
  source = source.convertToFormat(format);
  if (source.isNull()) return std::nullopt;
  // Pixel rows run downwards, so the y-up quarter turns swap direction here.
  QImage turned;
  switch (turn) {
    case ImageTurn::left: turned = source.transformed(QTransform().rotate(-90)); break;
    case ImageTurn::right: turned = source.transformed(QTransform().rotate(90)); break;
    case ImageTurn::horizontal: turned = source.mirrored(true, false); break;
    case ImageTurn::vertical: turned = source.mirrored(false, true); break;
  }
  if (turned.isNull()) return std::nullopt;
  if (!turned.colorSpace().isValid()) turned.setColorSpace(QColorSpace::SRgb);
  return turned;
}

}  // namespace pictavo::ImageTurns
