#include "recording/interface/recording_start_badge.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

QFont badgeFont() { return Theme::digitsFont(12, Theme::FontWeight::medium); }

double badgeTextWidth(const QString& text) { return std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(text)); }

}  // namespace

RecordingSizeButton::RecordingSizeButton(QWidget* parent) : QAbstractButton(parent) {
  setIdentifier(this, QStringLiteral("rec.overlay.windowSize"));
  setToolTip(L10n::localized(QStringLiteral("Resize Window")));
  setAccessibleName(L10n::localized(QStringLiteral("Resize Window")));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void RecordingSizeButton::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  if (onHover) onHover();
}

void RecordingSizeButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovering(true);
}

void RecordingSizeButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovering(false);
}

void RecordingSizeButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  setHovering(false);
}

RecordingStartBadge::RecordingStartBadge(QWidget* parent)
    : QWidget(parent),
      button_(new RecordingBarButton(RecordingBarButton::Style::start, std::nullopt,
                                     L10n::localized(QStringLiteral("Start Recording")),
                                     L10n::localized(QStringLiteral("Start Recording")), QStringLiteral("rec.overlay.start"),
                                     this)),
      sizeButton_(new RecordingSizeButton(this)) {
  setIdentifier(this, QStringLiteral("rec.overlay.startBadge"));
  // Only the two buttons take clicks; the glow margin and the rest let them through.
  setAttribute(Qt::WA_TranslucentBackground);
  sizeButton_->hide();
  sizeButton_->onHover = [this] { update(); };
}

double RecordingStartBadge::detailWidth() const {
  return badgeTextWidth(detail_) + 20 + (offersSizes_ ? 14 : 0);
}

void RecordingStartBadge::configure(const QString& detail, bool offersSizes) {
  if (detail == detail_ && offersSizes == offersSizes_ && !size().isEmpty()) return;
  detail_ = detail;
  offersSizes_ = offersSizes;
  const QSize buttonSize = button_->preferredSize();
  const double dw = detailWidth();
  const int width = int(std::max(double(buttonSize.width()), dw) + 2 * margin);
  const int height = buttonSize.height() + 10 + 24 + 2 * margin;
  resize(width, height);
  button_->setGeometry(int(std::lround((width - buttonSize.width()) / 2.0)), margin, buttonSize.width(), buttonSize.height());
  sizeButton_->setGeometry(int(std::lround(width / 2.0 - dw / 2)), height - margin - 24, int(dw), 24);
  sizeButton_->setVisible(offersSizes && !detail.isEmpty());
  sizeButton_->setAccessibleDescription(detail);
  update();
}

void RecordingStartBadge::pop() {
  RecordingMotion::appear(this, QPointF(button_->geometry().center()), 0, 0.92, 0.18);
}

void RecordingStartBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The start button's glow, drawn here because the button's own shadow would be cut at its edges.
  const QRectF glow = QRectF(button_->geometry()).adjusted(2, 10, -2, 6);
  for (int i = 6; i >= 1; --i) {
    QColor red = RecordingBarStyle::recordRed();
    red.setAlphaF(float(0.45 / 8));
    QPainterPath halo;
    const double grow = i * 3.0;
    const QRectF r = glow.adjusted(-grow, -grow, grow, grow);
    halo.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(halo, red);
  }
  if (detail_.isEmpty()) return;
  const double dw = detailWidth();
  const QRectF pill(std::round(width() / 2.0 - dw / 2), height() - margin - 24, dw, 24);
  QPainterPath pillPath;
  pillPath.addRoundedRect(pill, 12, 12);
  painter.fillPath(pillPath, RecordingBarStyle::chipFill());
  if (offersSizes_ && sizeButton_->hovering()) painter.fillPath(pillPath, RecordingBarStyle::hoverFill());
  const double textWidth = badgeTextWidth(detail_);
  const QFontMetricsF metrics(badgeFont());
  const double x = std::round(pill.center().x() - textWidth / 2 - (offersSizes_ ? 7 : 0));
  painter.setFont(badgeFont());
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
  painter.drawText(QRectF(x, pill.top(), textWidth + 2, pill.height()), Qt::AlignLeft | Qt::AlignVCenter, detail_);
  if (!offersSizes_) return;
  if (const auto chevron = symbolImage(QStringLiteral("chevron.down"), 8, Theme::FontWeight::bold)) {
    const QSizeF s = chevron->size();
    chevron->draw(painter, QPointF(std::round(x + textWidth + 5), std::round(pill.center().y() - s.height() / 2)),
                  QColor::fromRgbF(1, 1, 1, 0.70f));
  }
}

RecordingSizeChip::RecordingSizeChip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(16, 24);
}

void RecordingSizeChip::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  resize(int(badgeTextWidth(text) + 16), 24);
  update();
}

void RecordingSizeChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.addRoundedRect(rect(), 6, 6);
  painter.fillPath(body, RecordingBarStyle::chipFill());
  painter.setFont(badgeFont());
  painter.setPen(Theme::hudText().resolve(Appearance{.dark = true}));
  painter.drawText(QRectF(8, 0, width() - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace pictavo
