#include "video/inspector/video_backdrop_swatch.h"

#include "annotate/video_look.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "media/scene/video_backdrop.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pictavo {

std::optional<VideoBackdropChoice> VideoBackdropChoice::forBackground(const std::optional<QString>& background) {
  const auto colors = VideoBackdrop::colors(background);
  if (!colors) return std::nullopt;
  const QString id = VideoLook::isBuiltInBackdrop(*background) ? *background : background->trimmed().toUpper();
  return VideoBackdropChoice{id, *colors};
}

VideoBackdropSwatch::VideoBackdropSwatch(std::optional<VideoBackdropChoice> backdrop, QWidget* parent)
    : QAbstractButton(parent), backdrop_(std::move(backdrop)) {
  setFixedSize(30, 30);
  setFocusPolicy(Qt::StrongFocus);
  const QString title =
      backdrop_ ? VideoLook::backdropTitle(backdrop_->id) : L10n::localized(QStringLiteral("No Background"));
  setToolTip(title);
  setAccessibleName(title);
}

void VideoBackdropSwatch::setChosen(bool chosen) {
  chosen_ = chosen;
  setAccessibleDescription(chosen ? L10n::localized(QStringLiteral("Selected")) : QString());
  update();
}

void VideoBackdropSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double inset = chosen_ ? 4 : 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath shape;
  shape.addRoundedRect(box, 6, 6);
  const std::vector<QColor> colors = backdrop_ ? backdrop_->colors : std::vector<QColor>{};
  if (colors.size() >= 2) {
    // -45 degrees: from the top left down to the bottom right.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(1, colors[1]);
    painter.fillPath(shape, gradient);
    if (colors.size() >= 3) {
      QRadialGradient glow(box.topRight(), 1.1 * box.width());
      QColor inner = colors[2];
      inner.setAlphaF(0.85);
      QColor outer = colors[2];
      outer.setAlphaF(0);
      glow.setColorAt(0, inner);
      glow.setColorAt(1, outer);
      painter.fillPath(shape, glow);
    }
  } else if (colors.size() == 1) {
    painter.fillPath(shape, colors[0]);
  } else {
    painter.fillPath(shape, QColor(0x0F, 0x11, 0x14));
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(QPen(QColor(0xFF, 0x7A, 0x7F), 1.5));
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.restore();
  }
  painter.setPen(QPen(QColor(255, 255, 255, 41), 1));
  painter.drawPath(shape);
  if (chosen_ || hasFocus()) {
    painter.setPen(QPen(chosen_ ? QColor(Qt::white) : QColor(Theme::accent()), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
}

VideoPresetButton::VideoPresetButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
}

void VideoPresetButton::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
  updateAccessibilityValue();
}

void VideoPresetButton::setByteSize(const QString& size) {
  if (size == byteSize_) return;
  byteSize_ = size;
  update();
  updateAccessibilityValue();
}

void VideoPresetButton::updateAccessibilityValue() {
  QStringList parts;
  if (!byteSize_.isEmpty()) parts << L10n::localized(QStringLiteral("About %@"), {byteSize_});
  if (chosen_) parts << L10n::localized(QStringLiteral("Selected"));
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

void VideoPresetButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Every colour in the appearance the tile is shown in (the editor is dark), the fill as well as the text.
  const Appearance appearance = effectiveAppearance(this);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, (chosen_ ? Theme::accentSoft() : isDown() ? Theme::fillSecondary() : Theme::controlSurface())
                              .resolve(appearance));
  painter.setPen(QPen((chosen_ ? Theme::accentAdaptive() : Theme::separatorStrong()).resolve(appearance), 1));
  painter.drawPath(shape);
  const QFont titleFont = Theme::font(12, Theme::FontWeight::semibold);
  const QFont sizeFont = Theme::monoFont(10);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF sizeMetrics(sizeFont);
  const double h1 = titleMetrics.height();
  const double h2 = sizeMetrics.height();
  const double top = (height() - h1 - h2 - 1) / 2;
  painter.setFont(titleFont);
  painter.setPen((chosen_ ? Theme::accentText() : Theme::textPrimary()).resolve(appearance));
  painter.drawText(QRectF(0, top, width(), h1), Qt::AlignHCenter | Qt::AlignTop, text());
  if (byteSize_.isEmpty()) return;
  painter.setFont(sizeFont);
  painter.setPen((isEnabled() ? Theme::textSecondary() : Theme::textPlaceholder()).resolve(appearance));
  painter.drawText(QRectF(0, top + h1 + 1, width(), h2), Qt::AlignHCenter | Qt::AlignTop, byteSize_);
}

}  // namespace pictavo
