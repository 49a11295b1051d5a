// How an OverlayHUDButton paints each kind in each state.

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/overlay_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

const Appearance hudLook{.dark = true};

QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

QColor blended(const QColor& color, const QColor& towards, double fraction) {
  const auto mix = [fraction](double a, double b) { return float(a + (b - a) * fraction); };
  return QColor::fromRgbF(mix(color.redF(), towards.redF()), mix(color.greenF(), towards.greenF()),
                          mix(color.blueF(), towards.blueF()), color.alphaF());
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.strokePath(path, QPen(color, width));
}

}  // namespace

int OverlayHUDButton::litBars(bool enabled, std::optional<float> level) {
  if (!enabled || !level) return 0;
  if (*level >= 1.0f) return 5;
  return int(std::ceil(std::max(*level, 0.0f) * 5.0f));
}

void OverlayHUDButton::drawLevelMeter(QPainter& painter, bool enabled, std::optional<float> level, const QRectF& r) {
  const int lit = litBars(enabled, level);
  const double w = (r.width() - 6) / 5;
  const double heights[] = {0.4, 0.55, 0.7, 0.85, 1.0};
  for (int i = 1; i <= 5; ++i) {
    const double h = heights[i - 1] * r.height();
    const QRectF bar(r.left() + (i - 1) * (w + 1.5), r.center().y() - h / 2, w, h);
    fillRounded(painter, bar, w / 2, i <= lit ? Theme::successFill().resolve(hudLook) : whiteAt(0.22));
  }
}

void OverlayHUDButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale_);
  const bool hot = hovering() && isEnabled();
  const bool pressed = isDown();
  switch (kind_) {
    case Kind::dot: paintDot(painter, hot, pressed); break;
    case Kind::swatch: paintSwatch(painter); break;
    default: paintContent(painter, hot, pressed); break;
  }
}

void OverlayHUDButton::paintDot(QPainter& painter, bool hot, bool pressed) {
  const QRectF bounds = rect();
  if (isOn() || hot || pressed) {
    QColor fill;
    if (animatesStates()) {
      fill = pressed ? RecordingBarStyle::activeFill() : isOn() ? RecordingBarStyle::selectedFill() : RecordingBarStyle::hoverFill();
    } else {
      fill = (isOn() ? Theme::hudTrack() : Theme::hudFill()).resolve(hudLook);
    }
    fillRounded(painter, bounds, fillRadius().value_or(5), fill);
  }
  const double d = dotDiameter();
  QPainterPath dot;
  dot.addEllipse(QRectF(bounds.center().x() - d / 2, bounds.center().y() - d / 2, d, d));
  painter.fillPath(dot, (isOn() ? Theme::hudAccent() : Theme::hudTextSecondary()).resolve(hudLook));
}

void OverlayHUDButton::paintSwatch(QPainter& painter) {
  const QRectF bounds = rect();
  const QRectF swatch = isOn() ? bounds.adjusted(3.5, 3.5, -3.5, -3.5) : bounds;
  const double radius = isOn() ? 2.5 : 4;
  fillRounded(painter, swatch, radius, swatchColor());
  if (ColorCode::luminance(swatchColor()) < 0.15) strokeRounded(painter, swatch, radius, OverlayStyle::disabledTint(), 1);
  if (isOn()) strokeRounded(painter, bounds.adjusted(0.75, 0.75, -0.75, -0.75), 4.5, Theme::hudText().resolve(hudLook), 1.5);
  else if (hovering() && isEnabled()) strokeRounded(painter, bounds.adjusted(0.5, 0.5, -0.5, -0.5), 4, whiteAt(0.45), 1);
}

void OverlayHUDButton::paintContent(QPainter& painter, bool hot, bool pressed) {
  const QRectF bounds = rect();
  const bool enabled = isEnabled();
  const double radius = fillRadius().value_or(kind_ == Kind::iconText ? 8 : 6);

  std::optional<QColor> fill;
  if (kind_ == Kind::primaryText && primaryFill()) {
    const QColor base = *primaryFill();
    if (!enabled) fill = QColor::fromRgbF(base.redF(), base.greenF(), base.blueF(), base.alphaF() * 0.4f);
    else if (pressed) fill = blended(base, Qt::black, 0.2);
    else if (hot) fill = blended(base, Qt::white, 0.1);
    else fill = base;
  } else if (kind_ == Kind::done || kind_ == Kind::primaryText) {
    fill = (pressed ? Theme::accentPressed() : hot ? Theme::accentHover() : Theme::accent()).resolve(hudLook);
  } else if (animatesStates()) {
    if (pressed) fill = RecordingBarStyle::activeFill();
    else if (isOn() && drawsSelectedFill()) fill = RecordingBarStyle::selectedFill();
    else if (hot && !isOn()) fill = RecordingBarStyle::hoverFill();
  } else {
    if (isOn() || pressed) fill = Theme::hudTrack().resolve(hudLook);
    else if (hot) fill = Theme::hudFill().resolve(hudLook);
  }
  if (fill) fillRounded(painter, bounds, radius, *fill);

  QColor tint = iconTint().value_or(animatesStates() ? RecordingBarStyle::text() : Theme::hudText().resolve(hudLook));
  if (kind_ == Kind::done || kind_ == Kind::primaryText) tint = Qt::white;
  else if (isOn()) tint = drawsSelectedFill() ? Theme::hudAccent().resolve(hudLook) : QColor(Qt::white);
  if (!enabled) tint = kind_ == Kind::primaryText && primaryFill() ? whiteAt(0.6) : OverlayStyle::disabledTint();

  const QString title = showsText() ? text() : QString();
  const QFont font = Theme::font(12, isOn() || kind_ == Kind::primaryText ? Theme::FontWeight::semibold
                                                                         : Theme::FontWeight::regular);
  const auto icon = symbol() ? symbolImage(*symbol(), 14.5, Theme::FontWeight::medium) : std::nullopt;
  const bool hasIcon = glyph() || icon;
  const double titleWidth = HUDFonts::advance(font, title);
  const double capWidth = trailingKey() ? HUDFonts::keyCapWidth(*trailingKey()) : 0;

  double content = hasIcon ? 16 : 0;
  if (!title.isEmpty()) content += (hasIcon ? 6 : 0) + titleWidth;
  if (showsChevron()) content += 18;
  if (level()) content += 25;
  if (trailingKey()) content += capWidth + 8;

  double x = leadingAligned() ? 10 : (bounds.width() - content) / 2;
  if (kind_ == Kind::icon || kind_ == Kind::done) x = (bounds.width() - 16) / 2;
  const double midY = bounds.height() / 2;

  const QRectF box(x, (bounds.height() - 16) / 2, 16, 16);
  if (glyph()) {
    painter.save();
    glyph()(painter, box, tint);
    painter.restore();
    x += 22;
  } else if (icon) {
    const QSizeF s = icon->size();
    icon->draw(painter, box.center() - QPointF(s.width() / 2, s.height() / 2), tint);
    x += 22;
  }
  if (!title.isEmpty()) {
    HUDFonts::drawText(painter, QPointF(x, (bounds.height() - HUDFonts::height(font)) / 2), title, font, tint);
    x += titleWidth + 6;
  }
  if (level()) {
    drawLevelMeter(painter, enabled, level(), QRectF(x, midY - 6, 19, 12));
    x += 25;
  }
  if (trailingKey()) {
    const QRectF cap(x + 2, midY - 9, capWidth, 18);
    fillRounded(painter, cap, 4, whiteAt(primaryFill() ? 0.24 : 0.2));
    painter.setFont(HUDFonts::buttonKey());
    painter.setPen(tint);
    painter.drawText(cap, Qt::AlignCenter, *trailingKey());
    x += capWidth + 8;
  }
  if (showsChevron()) {
    if (auto chevron = symbolImage(QStringLiteral("chevron.down"), 9, Theme::FontWeight::bold)) {
      const QSizeF s = chevron->size();
      x += (12 - s.width()) / 2;
      chevron->draw(painter, QPointF(x, (bounds.height() - s.height()) / 2), Theme::hudTextSecondary().resolve(hudLook));
    }
  }
}

}  // namespace pictavo
