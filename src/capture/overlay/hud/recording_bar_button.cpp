#include "capture/overlay/hud/recording_bar_button.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace pictavo {

namespace {

using Style = RecordingBarButton::Style;
namespace W = Theme::FontWeight;

const Appearance barButtonLook{.dark = true};

QColor barWhite(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QColor towardsWhite(const QColor& color, double fraction) {
  const auto mix = [fraction](double a) { return float(a + (1 - a) * fraction); };
  return QColor::fromRgbF(mix(color.redF()), mix(color.greenF()), mix(color.blueF()), color.alphaF());
}

// Centres a symbol on `centre`; its origin is rounded to whole points.
void drawBarSymbol(QPainter& painter, const QString& name, double size, double weight, QPointF centre,
                   const QColor& tint) {
  const auto symbol = symbolImage(name, size, weight);
  if (!symbol) return;
  const QSizeF s = symbol->size();
  symbol->draw(painter, QPointF(std::round(centre.x() - s.width() / 2), std::round(centre.y() - s.height() / 2)), tint);
}

// One line of text centred vertically in `r`, cut at the tail.
void drawBarText(QPainter& painter, const QString& text, const QFont& font, const QRectF& r, Qt::Alignment align,
                 const QColor& color) {
  const QFontMetricsF metrics(font);
  const double h = std::ceil(metrics.ascent() + metrics.descent());
  const QRectF line(r.left(), std::round(r.center().y() - h / 2), r.width(), h + 1);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(line, align | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, r.width()));
}

void fillBarRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

}  // namespace

#define PICTAVO_BAR_FONT(NAME, SIZE, WEIGHT) \
  QFont RecordingBarButton::NAME() {          \
    static const QFont font = Theme::font(SIZE, WEIGHT); \
    return font;                              \
  }
PICTAVO_BAR_FONT(tileTitleFont, 11.5, W::medium)
PICTAVO_BAR_FONT(tileTitleOnFont, 11.5, W::semibold)
PICTAVO_BAR_FONT(pillFont, 13, W::medium)
PICTAVO_BAR_FONT(segmentFont, 12.5, W::semibold)
PICTAVO_BAR_FONT(recordFont, 13.5, W::semibold)
PICTAVO_BAR_FONT(startFont, 16, W::semibold)
PICTAVO_BAR_FONT(rowFont, 13, W::regular)
PICTAVO_BAR_FONT(smallFont, 12, W::semibold)
#undef PICTAVO_BAR_FONT

double RecordingBarButton::textWidth(const QString& text, const QFont& font) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

RecordingBarButton::RecordingBarButton(Style style, const std::optional<QString>& symbol, const QString& title,
                                       const QString& label, const QString& identifier, QWidget* parent)
    : OverlayHUDButton(Kind::iconText, symbol, title, label, identifier, parent), style_(style) {
  // A cross-fade starts from a grab of the button, which paints the palette's window colour behind it.
  QPalette clear = palette();
  clear.setBrush(QPalette::Window, Qt::transparent);
  setPalette(clear);
  if (style == Style::record || style == Style::start)
    RecordingBarStyle::applyShadow(this, RecordingBarStyle::recordRed(), cornerRadius(), 12, 3, 0);
  const auto role = accessibleRole();
  if (role == QAccessible::RadioButton || role == QAccessible::CheckBox) setAccessibilityValue(QStringLiteral("0"));
  resize(preferredSize());
  updateSurface(false);
}

QAccessible::Role RecordingBarButton::accessibleRole() const {
  switch (style_) {
    case Style::tile:
    case Style::segment: return QAccessible::RadioButton;
    case Style::toggle:
    case Style::row: return QAccessible::CheckBox;
    default: return QAccessible::Button;
  }
}

QSize RecordingBarButton::preferredSize() const {
  const auto title = [this](const QFont& font) { return textWidth(text(), font); };
  switch (style_) {
    case Style::cancel: return {32, 32};
    case Style::tile: return {int(tileWidth_), 56};
    case Style::pill: return {int(textSlot_ + 35 + (reservesMeter_ ? 26 : 0) + 8 + 10 + 11), 40};
    case Style::toggle:
    case Style::options: return {40, 40};
    case Style::segment: return {int(title(segmentFont()) + 22), 34};
    case Style::record: return {int(title(recordFont()) + 31 + 16), 40};
    case Style::start: return {int(title(startFont()) + 44 + 12 + 28 + 14), 52};
    case Style::row: return {int(rowWidth_), 34};
    case Style::small: return {int(title(smallFont()) + 20), 26};
  }
  return {};
}

double RecordingBarButton::cornerRadius() const {
  const double h = height();
  switch (style_) {
    case Style::cancel:
    case Style::start: return h / 2;
    case Style::tile:
    case Style::record: return 12;
    case Style::pill:
    case Style::toggle:
    case Style::options: return 11;
    case Style::segment: return std::min(h / 2 - 2, 8.0);
    case Style::row: return 8;
    case Style::small: return 7;
  }
  return 0;
}

void RecordingBarButton::refreshPreferredSize() {
  updateGeometry();
  resize(preferredSize());
}

void RecordingBarButton::setTileWidth(double width) {
  tileWidth_ = width;
  refreshPreferredSize();
}

void RecordingBarButton::setTextSlot(double slot) {
  textSlot_ = slot;
  refreshPreferredSize();
}

void RecordingBarButton::setReservesMeter(bool reserves) {
  reservesMeter_ = reserves;
  refreshPreferredSize();
}

void RecordingBarButton::setRowWidth(double width) {
  rowWidth_ = width;
  updateGeometry();
}

void RecordingBarButton::setBadge(bool badge) {
  if (badge == badge_) return;
  badge_ = badge;
  update();
}

void RecordingBarButton::setOn(bool on) {
  const bool changed = on != isOn();
  if (changed && (style_ == Style::tile || style_ == Style::segment)) RecordingMotion::crossFade(this, 0.12);
  OverlayHUDButton::setOn(on);
  const auto role = accessibleRole();
  if (role == QAccessible::RadioButton || role == QAccessible::CheckBox)
    setAccessibilityValue(on ? QStringLiteral("1") : QStringLiteral("0"));
  if (changed) updateSurface(isVisible());
}

void RecordingBarButton::setButtonEnabled(bool enabled) { setEnabled(enabled); }

void RecordingBarButton::changeEvent(QEvent* event) {
  OverlayHUDButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    updateSurface(false);
    update();
  }
}

void RecordingBarButton::resizeEvent(QResizeEvent* event) {
  OverlayHUDButton::resizeEvent(event);
  // The shadow's shape follows the size; its glow stays as shown.
  if (style_ == Style::record || style_ == Style::start) setShownGlow(shownGlow_);
}

QColor RecordingBarButton::stateSurfaceColor() const {
  namespace S = RecordingBarStyle;
  const bool hot = hovering() && isEnabled();
  switch (style_) {
    case Style::cancel: return barWhite(hot ? 0.14 : 0.08);
    case Style::pill: return hot ? S::hoverFill() : S::wellFill();
    case Style::toggle:
      if (isOn()) return hot ? S::accentFillHover() : S::accentFill();
      return hot ? S::hoverFill() : S::wellFill();
    case Style::options:
      if (isOn()) return S::selectedFill();
      return hot ? S::hoverFill() : S::wellFill();
    case Style::record:
    case Style::start:
      if (!isEnabled()) return withAlpha(S::recordRed(), 0.35);
      return hot ? towardsWhite(S::recordRed(), 0.12) : S::recordRed();
    case Style::small: return (hot ? Theme::accentHover() : Theme::accent()).resolve(barButtonLook);
    case Style::tile:
    case Style::segment:
    case Style::row: return hot && !isOn() ? S::wellFill() : QColor(Qt::transparent);
  }
  return Qt::transparent;
}

double RecordingBarButton::glow() const {
  if (style_ != Style::record && style_ != Style::start) return 0;
  return hovering() && isEnabled() ? 0.5 : 0;
}

void RecordingBarButton::setSurfaceColor(const QColor& color) {
  surfaceColor_ = color;
  update();
}

void RecordingBarButton::setIconLift(double lift) {
  iconLift_ = lift;
  update();
}

void RecordingBarButton::updateSurface(bool animated) {
  const QColor target = stateSurfaceColor();
  const int ms = hovering() ? 120 : 180;
  if (animated && target != surfaceColor_) {
    auto* fade = new QPropertyAnimation(this, "surfaceColor");
    fade->setStartValue(surfaceColor_);
    fade->setEndValue(target);
    fade->setDuration(ms);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    Animations::add(this, QStringLiteral("rec.surface"), fade);
  } else {
    Animations::remove(this, QStringLiteral("rec.surface"));
    setSurfaceColor(target);
  }
  if (style_ != Style::record && style_ != Style::start) return;
  // The red glow eases in and out with the fill rather than appearing at once.
  if (animated && glow() != shownGlow_) {
    auto* ease = new QPropertyAnimation(this, "shownGlow");
    ease->setStartValue(shownGlow_);
    ease->setEndValue(glow());
    ease->setDuration(ms);
    Animations::add(this, QStringLiteral("rec.glow"), ease);
  } else {
    Animations::remove(this, QStringLiteral("rec.glow"));
    setShownGlow(glow());
  }
}

void RecordingBarButton::setShownGlow(double glow) {
  shownGlow_ = glow;
  RecordingBarStyle::applyShadow(this, RecordingBarStyle::recordRed(), cornerRadius(), 12, 3, glow);
}

void RecordingBarButton::hoverDidChange() {
  updateSurface(true);
  if (style_ != Style::tile) return;
  const double target = hovering() && isEnabled() && !RecordingMotion::isReduced() ? 1 : 0;
  auto* lift = new QPropertyAnimation(this, "iconLift");
  lift->setStartValue(iconLift_);
  lift->setEndValue(target);
  lift->setDuration(hovering() ? 120 : 180);
  lift->setEasingCurve(QEasingCurve::OutCubic);
  Animations::add(this, QStringLiteral("rec.transform"), lift);
}

void RecordingBarButton::animatePress(bool pressed) {
  if (pressed == isPressed_) return;
  isPressed_ = pressed;
  if (style_ == Style::row) return;
  pictavo::animatePress(this, pressed);
}

void RecordingBarButton::mousePressEvent(QMouseEvent* event) {
  animatePress(true);
  OverlayHUDButton::mousePressEvent(event);
}

void RecordingBarButton::mouseReleaseEvent(QMouseEvent* event) {
  OverlayHUDButton::mouseReleaseEvent(event);
  animatePress(false);
}

void RecordingBarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale());
  if (style_ == Style::toggle && !isEnabled()) painter.setOpacity(0.35);
  if (style_ == Style::row && !isEnabled()) painter.setOpacity(0.4);
  if (surfaceColor_.alpha() > 0) fillBarRounded(painter, rect(), cornerRadius(), surfaceColor_);
  paintContents(painter);
}

void RecordingBarButton::paintContents(QPainter& painter) {
  namespace S = RecordingBarStyle;
  const QRectF b = rect();
  const double midY = b.center().y();
  const bool enabled = isEnabled();
  switch (style_) {
    case Style::cancel: drawBarSymbol(painter, QStringLiteral("xmark"), 11, W::bold, b.center(), S::icon()); break;
    case Style::tile: {
      // Qt's y grows downwards: the title sits 7 points above the bottom edge, the symbol's centre 21 below the top.
      drawBarText(painter, text(), isOn() ? tileTitleOnFont() : tileTitleFont(), QRectF(3, b.height() - 7 - 16, b.width() - 6, 16),
                  Qt::AlignHCenter, isOn() ? QColor(Qt::white) : S::secondaryText());
      if (symbol())
        drawBarSymbol(painter, *symbol(), 19, W::regular, QPointF(std::round(b.center().x()), 21 - iconLift_),
                      isOn() ? QColor(Qt::white) : S::secondaryText());
      break;
    }
    case Style::pill: {
      QColor color = isOn() ? S::text() : S::tertiaryText();
      if (!enabled) color = withAlpha(color, 0.45);
      if (symbol()) drawBarSymbol(painter, *symbol(), 14, W::medium, QPointF(20, midY), isOn() && enabled ? QColor(Qt::white) : color);
      drawBarText(painter, text(), pillFont(), QRectF(35, 0, textSlot_, b.height()), Qt::AlignLeft, color);
      drawBarSymbol(painter, QStringLiteral("chevron.down"), 9, W::bold, QPointF(b.right() + 1 - 16, midY),
                    withAlpha(S::secondaryText(), enabled ? 1 : 0.45));
      break;
    }
    case Style::toggle:
      if (symbol()) drawBarSymbol(painter, *symbol(), 15, W::medium, b.center(), isOn() ? S::accentText() : S::secondaryText());
      break;
    case Style::options: {
      drawBarSymbol(painter, QStringLiteral("slider.horizontal.3"), 15, W::medium, b.center(),
                    isOn() ? QColor(Qt::white) : S::secondaryText());
      if (badge_) {
        const QRectF dot(width() - 12, 4, 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(S::background());
        painter.drawEllipse(dot.adjusted(-1.5, -1.5, 1.5, 1.5));
        painter.setBrush(Theme::hudCaution().resolve(barButtonLook));
        painter.drawEllipse(dot);
      }
      break;
    }
    case Style::segment:
      drawBarText(painter, text(), segmentFont(), b, Qt::AlignHCenter, isOn() ? QColor(Qt::white) : S::secondaryText());
      break;
    case Style::record: {
      const QColor fill = barWhite(enabled ? 1 : 0.6);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawEllipse(QRectF(13, midY - 5, 10, 10));
      drawBarText(painter, text(), recordFont(), QRectF(31, 0, b.width() - 31 - 14, b.height()), Qt::AlignLeft, fill);
      break;
    }
    case Style::start: {
      const QColor fill = barWhite(enabled ? 1 : 0.6);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawEllipse(QRectF(22, midY - 6, 12, 12));
      const QRectF cap(b.width() - 14 - 28, midY - 11, 28, 22);
      fillBarRounded(painter, cap, 6, barWhite(0.22));
      drawBarText(painter, QStringLiteral("↵"), Theme::font(13, W::semibold), cap, Qt::AlignHCenter, fill);
      drawBarText(painter, text(), startFont(), QRectF(44, 0, cap.left() - 12 - 44, b.height()), Qt::AlignLeft, fill);
      break;
    }
    case Style::row: {
      const QRectF track(b.width() - 10 - 30, std::round(midY - 9), 30, 18);
      drawBarText(painter, text(), rowFont(), QRectF(10, 0, track.left() - 10 - (badge_ ? 20 : 0) - 10, b.height()),
                  Qt::AlignLeft, S::text());
      if (badge_)
        drawBarSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"), 12, W::medium,
                      QPointF(track.left() - 18, midY), Theme::hudCaution().resolve(barButtonLook));
      fillBarRounded(painter, track, 9, isOn() ? S::accent() : barWhite(0.18));
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(QRectF(isOn() ? track.right() - 16 : track.left() + 2, track.top() + 2, 14, 14));
      break;
    }
    case Style::small:
      drawBarText(painter, text(), smallFont(), b, Qt::AlignHCenter, Theme::white().resolve(barButtonLook));
      break;
  }
}

}  // namespace pictavo
