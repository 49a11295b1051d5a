#include "guides/tutorial_style.h"

#include "capture/store/capture_document.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "guides/tutorial_document.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

TutorialRenderOptions TutorialRenderOptions::of(const TutorialExportOptions& options, const QColor& markerColor) {
  return {options.showNumbers, options.showMarkers, markerColor};
}

QString TutorialExportOptions::defaultFooterText() { return L10n::localized(QStringLiteral("Created with Pictavo")); }

QString TutorialExportOptions::defaultLanguage() { return L10n::appLanguage(); }

QString singleLine(const QString& text) {
  QString line = text;
  for (QChar& c : line) {
    if (isLineBreak(c)) c = QLatin1Char(' ');
  }
  return line;
}

QString exportHeading(const TutorialStep& step, int index, const TutorialExportOptions& options) {
  const QString title = singleLine(step.title);
  return options.showNumbers ? QString::number(index + 1) + QStringLiteral(". ") + title : title;
}

namespace TutorialStyle {

const std::vector<MarkerColor>& markerColors() {
  static const std::vector<MarkerColor> palette = {
      {L10n::localized(QStringLiteral("Red")), Theme::hudDanger().resolve({})},
      {L10n::localized(QStringLiteral("Blue")), Theme::paletteBlue().resolve({})},
      {L10n::localized(QStringLiteral("Green")), Theme::hudSuccess().resolve({})},
      {L10n::localized(QStringLiteral("Yellow")), Theme::hudWarning().resolve({})},
  };
  return palette;
}

QColor redactionFill() { return ColorCode::fromRgb(0x3D3D3D); }

QPointF badgeCenter(QPointF click, bool showMarker, std::optional<QSizeF> picture) {
  if (!showMarker) return click;
  const double r = markerDiameter / 2;
  QPointF center = click + QPointF(r, r);
  if (picture && center.y() + badgeHeight / 2 > picture->height()) center.setY(click.y() - r);
  if (picture && center.x() + badgeHeight / 2 > picture->width()) center.setX(click.x() - r);
  return center;
}

QMarginsF markerOverflow(QPointF click, QSizeF picture) {
  const double x = std::clamp(click.x(), 0.0, picture.width()), y = std::clamp(click.y(), 0.0, picture.height());
  const auto past = [](double room) { return std::max(markerReach - room, 0.0); };
  return {past(x), past(picture.height() - y), past(picture.width() - x), past(y)};
}

void drawMarker(QPainter& painter, QPointF click, int number, const QColor& color, bool showMarker, bool showNumber,
                bool rightClick, std::optional<QSizeF> picture) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (showMarker) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.35), 2));
    painter.drawEllipse(click, markerReach - 1, markerReach - 1);
    QPen inner(withAlpha(color, 0.9), 3);
    // Qt counts dashes in pen widths.
    if (rightClick) inner.setDashPattern({6.0 / 3, 4.0 / 3});
    painter.setPen(inner);
    painter.drawEllipse(click, markerDiameter / 2, markerDiameter / 2);
  }
  if (showNumber) {
    // Worked out in y-up points; the painter's y runs down.
    const double height = picture ? picture->height() : 0;
    const QPointF up = badgeCenter(QPointF(click.x(), height - click.y()), showMarker, picture);
    const QPointF center(up.x(), height - up.y());
    const QString text = QString::number(number);
    const QFont font = Theme::digitsFont(13, Theme::FontWeight::bold);
    const QFontMetricsF metrics(font);
    const double width = std::max(metrics.horizontalAdvance(text) + 12, badgeHeight);
    const QRectF badge(center.x() - width / 2, center.y() - badgeHeight / 2, width, badgeHeight);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(withAlpha(color, 1));
    painter.drawEllipse(badge);
    painter.setFont(font);
    painter.setPen(ColorCode::luminance(color) > 0.65 ? Theme::hudShade().resolve({}) : QColor(Qt::white));
    painter.drawText(badge, Qt::AlignCenter, text);
  }
  painter.restore();
}

}  // namespace TutorialStyle

// MARK: - Step pictures

std::expected<QImage, CaptureError> TutorialStep::redactedImage() const {
  QImage image = PixelBudget::decode(imagePNG);
  if (image.isNull()) return std::unexpected(CaptureError::imageUnavailable());
  if (redactions.isEmpty()) return image;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::unexpected(CaptureError::imageUnavailable());
  const double scale = image.width() / std::max(logicalSize.width(), 1.0);
  const double height = image.height();
  QPainter painter(&image);
  for (const QRectF& redaction : redactions) {
    const QRectF r = redaction.normalized();
    // Widened to whole pixels in the picture's y-up frame, then turned for the painter.
    const double left = std::floor(r.left() * scale), right = std::ceil(r.right() * scale);
    const double bottom = std::floor(r.top() * scale), top = std::ceil(r.bottom() * scale);
    painter.fillRect(QRectF(left, height - top, right - left, top - bottom), TutorialStyle::redactionFill());
  }
  return image;
}

std::expected<QImage, CaptureError> TutorialStep::renderedImage(int number, const TutorialRenderOptions& options) const {
  auto filled = redactedImage();
  if (!filled) return std::unexpected(filled.error());
  QImage image = filled->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::unexpected(CaptureError::imageUnavailable());
  const double logicalWidth = std::max(logicalSize.width(), 1.0);
  const double logicalHeight = std::max(logicalSize.height(), 1.0);
  if (options.showMarker || options.showNumber) {
    QPainter painter(&image);
    painter.scale(image.width() / logicalWidth, image.height() / logicalHeight);
    const QPointF click(clickPoint.x(), logicalHeight - clickPoint.y());
    TutorialStyle::drawMarker(painter, click, number, options.markerColor, options.showMarker, options.showNumber,
                              isRightClick, QSizeF(logicalWidth, logicalHeight));
  }
  image.setDevicePixelRatio(image.width() / logicalWidth);
  return image;
}

std::expected<QByteArray, CaptureError> TutorialStep::renderedPNG(int number, const TutorialRenderOptions& options) const {
  auto image = renderedImage(number, options);
  if (!image) return std::unexpected(image.error());
  image->setDevicePixelRatio(1);
  return CaptureDocument::pngData(*image);
}

}  // namespace pictavo
