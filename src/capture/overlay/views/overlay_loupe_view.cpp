#include "capture/overlay/views/overlay_loupe_view.h"

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/session/model/overlay_color_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

constexpr double cell = OverlayLoupeView::side / 9.0;

QFont loupeMono(double weight = Theme::FontWeight::regular) { return Theme::monoFont(12, weight); }
QFont loupeHint() { return Theme::font(11); }
QColor loupeInk(const ThemeColor& color) { return color.resolve(Appearance{.dark = true}); }

// Draws `text` so that the bottom of its line lies `below` points under the magnified square.
void drawLine(QPainter& painter, double x, double below, const QString& text, const QFont& font, const QColor& color) {
  HUDFonts::drawText(painter, QPointF(x, OverlayLoupeView::side + below - HUDFonts::height(font)), text, font, color);
}

}  // namespace

OverlayLoupeView::OverlayLoupeView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(viewSize);
  RecordingBarStyle::applyShadow(this, RecordingBarStyle::shadowColor(), 12, 18, 8, 0.4);
  hide();
}

void OverlayLoupeView::setImage(const std::optional<QImage>& image) {
  const bool same = image.has_value() == image_.has_value() && (!image || image->cacheKey() == image_->cacheKey());
  image_ = image;
  if (!same) update();
}

void OverlayLoupeView::setSample(const std::optional<Sample>& sample) {
  if (sample == sample_) return;
  sample_ = sample;
  update();
}

void OverlayLoupeView::paintEvent(QPaintEvent*) {
  if (!image_ || !sample_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(rect(), 12, 12);
  painter.setClipPath(clip);
  QColor background = RecordingBarStyle::raisedBackground();
  background.setAlphaF(1);
  painter.fillRect(rect(), background);
  paintMagnified(painter, *sample_);
  paintReadout(painter, *sample_);
  QPainterPath border;
  border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
  painter.strokePath(border, QPen(RecordingBarStyle::border(), 1));
}

void OverlayLoupeView::paintMagnified(QPainter& painter, const Sample& sample) {
  const QRectF square(0, 0, side, side);
  painter.fillRect(square, Qt::black);
  const QRect source(sample.pixel.x() - 4, sample.pixel.y() - 4, 9, 9);
  const QRect crop = source.intersected(image_->rect());
  if (!crop.isEmpty()) {
    const QRectF target((crop.left() - source.left()) * cell, (crop.top() - source.top()) * cell, crop.width() * cell,
                        crop.height() * cell);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, *image_, crop);
    painter.restore();
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 0.5));
  for (int i = 1; i <= 8; ++i) {
    painter.drawLine(QPointF(i * cell, 0), QPointF(i * cell, side));
    painter.drawLine(QPointF(0, i * cell), QPointF(side, i * cell));
  }
  painter.restore();
  const QRectF centre(4 * cell, 4 * cell, cell, cell);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(loupeInk(Theme::hudShade()), 2));
  painter.drawRect(centre.adjusted(1, 1, -1, -1));
  painter.setPen(QPen(Qt::white, 2));
  painter.drawRect(centre.adjusted(3, 3, -3, -3));
}

void OverlayLoupeView::paintReadout(QPainter& painter, const Sample& sample) {
  const QColor text = loupeInk(Theme::hudText());
  const QColor secondary = loupeInk(Theme::hudTextSecondary());
  drawLine(painter, 12, 26, QStringLiteral("X %1").arg(qint64(sample.point.x())), loupeMono(), text);
  const QString y = QStringLiteral("Y %1").arg(qint64(sample.canvasHeight - sample.point.y()));
  drawLine(painter, width() - 12 - HUDFonts::advance(loupeMono(), y), 26, y, loupeMono(), text);

  const auto pixel = OverlayColorText::pixel(*image_, sample.pixel.x(), sample.pixel.y()).value_or(OverlayColorText::Pixel{});
  QPainterPath swatch;
  swatch.addRoundedRect(QRectF(12, side + 33, 14, 14), 4, 4);
  painter.fillPath(swatch, QColor(pixel.red, pixel.green, pixel.blue));
  painter.strokePath(swatch, QPen(QColor::fromRgbF(1, 1, 1, 0.4f), 1));
  drawLine(painter, 34, 48, OverlayColorText::text(pixel.red, pixel.green, pixel.blue, sample.format),
           loupeMono(Theme::FontWeight::bold), text);
  drawLine(painter, 12, 70, OverlayColorText::text(pixel.red, pixel.green, pixel.blue, sample.format + 1), loupeMono(),
           secondary);

  const QString hint = sample.copied ? L10n::localized(QStringLiteral("Copied %@"), {*sample.copied})
                                     : L10n::localized(QStringLiteral("C Copy · Shift Format"));
  const QRectF hintRect(12, side + 74, width() - 24, 16);
  painter.setFont(loupeHint());
  painter.setPen(sample.copied ? loupeInk(Theme::hudSuccessText()) : secondary);
  painter.drawText(hintRect, Qt::AlignLeft | Qt::AlignTop,
                   painter.fontMetrics().elidedText(hint, Qt::ElideRight, int(hintRect.width())));
}

}  // namespace pictavo
