#include "capture/overlay/views/overlay_tooltip_view.h"

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/style/overlay_style.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace pictavo {

namespace {
QFont tooltipTextFont() { return Theme::font(12); }
QFont tooltipKeyFont() { return Theme::monoFont(11, Theme::FontWeight::medium); }
QColor tooltipInk() { return Theme::hudText().resolve(Appearance{.dark = true}); }
}  // namespace

OverlayTooltipView::OverlayTooltipView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverlayTooltipView::show(const QString& text, const std::optional<QString>& key) {
  text_ = text;
  key_ = key;
  double width = HUDFonts::advance(tooltipTextFont(), text) + 16;
  if (key) width += HUDFonts::advance(tooltipKeyFont(), *key) + 8 + 10;
  resize(int(std::ceil(width)), 26);
  if (isHidden() && parentWidget() && parentWidget()->isVisible()) {
    auto* fade = new QPropertyAnimation(OverlaySurfaceEffect::of(this), "opacity");
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(120);
    Animations::add(this, QStringLiteral("overlay.tooltip.fade"), fade);
  }
  setVisible(true);
  update();
}

void OverlayTooltipView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double h = height();
  QPainterPath fill;
  fill.addRoundedRect(rect(), 7, 7);
  painter.fillPath(fill, OverlayStyle::tooltipFill());
  HUDFonts::drawText(painter, QPointF(8, (h - HUDFonts::height(tooltipTextFont())) / 2), text_, tooltipTextFont(),
                     tooltipInk());
  if (!key_) return;
  const double textWidth = HUDFonts::advance(tooltipTextFont(), text_);
  const QRectF cap(textWidth + 16, (h - 18) / 2, HUDFonts::advance(tooltipKeyFont(), *key_) + 10, 18);
  QPainterPath capPath;
  capPath.addRoundedRect(cap, 4, 4);
  painter.fillPath(capPath, OverlayStyle::keyCapFill());
  HUDFonts::drawText(painter, QPointF(cap.left() + 5, cap.center().y() - HUDFonts::height(tooltipKeyFont()) / 2),
                     *key_, tooltipKeyFont(), tooltipInk());
}

}  // namespace pictavo
