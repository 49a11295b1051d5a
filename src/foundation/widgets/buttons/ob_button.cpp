#include "foundation/widgets/buttons/ob_button.h"

#include "foundation/theme/color_code.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {
namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QColor scaledAlpha(QColor color, double factor) {
  color.setAlphaF(float(color.alphaF() * factor));
  return color;
}

// Linear blend of `color` toward `target` by `fraction`, in sRGB.
QColor blended(const QColor& color, const QColor& target, double fraction) {
  const QColor a = color.toRgb();
  const QColor b = target.toRgb();
  auto mix = [fraction](double x, double y) { return x + (y - x) * fraction; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

// A link has no fill to hold its focus ring, and Qt draws the ring inside the bounds: room on each side of the
// title keeps the ring off its letters.
constexpr double linkRingRoom = 4;

double ringRoom(OBButton::Style style) { return style == OBButton::Style::link ? linkRingRoom : 0; }

QColor rgb(int r, int g, int b, double alpha = 1) { return QColor::fromRgbF(r / 255.f, g / 255.f, b / 255.f, float(alpha)); }

// The button's own appearance-dependent colours.
const ThemeColor& dangerBorder() {
  static const ThemeColor color = Theme::dynamic(rgb(166, 31, 31, 0.45), rgb(242, 139, 139, 0.45));
  return color;
}
const ThemeColor& infoFill() {
  static const ThemeColor color = Theme::dynamic(rgb(29, 78, 158), rgb(43, 98, 196));
  return color;
}
const ThemeColor& infoHoverFill() {
  static const ThemeColor color = Theme::dynamic(rgb(36, 92, 181), rgb(53, 112, 214));
  return color;
}
const ThemeColor& infoPressedFill() {
  static const ThemeColor color = Theme::dynamic(rgb(23, 63, 128), rgb(35, 84, 171));
  return color;
}

}  // namespace

OBButton::Metrics OBButton::metrics(Size size, Style style) {
  Metrics m{};
  switch (size) {
    case Size::small: m = {26, 12, 11, 20}; break;
    case Size::regular: m = {30, 13, 12, 28}; break;
    case Size::large: m = {36, 14, 13, 28}; break;
  }
  if (style == Style::link) m.padding = 4;
  return m;
}

double OBButton::titleWeight(Style style) {
  switch (style) {
    case Style::primary:
    case Style::dangerFilled:
    case Style::info:
    case Style::record:
    case Style::tinted:
    case Style::hudPrimary: return Theme::FontWeight::semibold;
    default: return Theme::FontWeight::regular;
  }
}

OBButton::Colors OBButton::colors(Style style, bool hovering, bool pressed, const Appearance& a) {
  auto c = [&a](const ThemeColor& color) { return color.resolve(a); };
  const QColor white = c(Theme::white());
  // Pressed wins over hover.
  auto pick = [&](QColor normal, QColor hover, QColor down) { return pressed ? down : hovering ? hover : normal; };
  switch (style) {
    case Style::primary:
    case Style::hudPrimary:
      return {pick(c(Theme::accent()), c(Theme::accentHover()), c(Theme::accentPressed())), std::nullopt, white};
    case Style::secondary:
      return {pick(c(Theme::controlSurface()), c(Theme::controlSurfaceHover()), c(Theme::fillSecondary())),
              c(Theme::separatorStrong()), c(Theme::textPrimary())};
    case Style::danger:
      return {pick(c(Theme::controlSurface()), withAlpha(c(Theme::dangerTint()), 0.6), c(Theme::dangerTint())),
              c(dangerBorder()), c(Theme::dangerText())};
    case Style::dangerFilled:
      return {pick(c(Theme::destructiveFill()), c(Theme::destructiveFill()), rgb(165, 32, 32)), std::nullopt, white};
    case Style::info:
      return {pick(c(infoFill()), c(infoHoverFill()), c(infoPressedFill())), std::nullopt, white};
    case Style::record:
      return {pick(c(Theme::dangerFill()), rgb(201, 43, 49), rgb(179, 38, 43)), std::nullopt, white};
    case Style::outline: {
      std::optional<QColor> fill;
      if (pressed) fill = c(Theme::surfaceTertiary());
      else if (hovering) fill = c(Theme::surfaceSecondary());
      return {fill, c(Theme::border()), c(Theme::textPrimary())};
    }
    case Style::tinted: {
      const QColor soft = c(Theme::accentSoft());
      const QColor text = c(Theme::accentText());
      return {pick(soft, blended(soft, text, 0.06), blended(soft, text, 0.12)), std::nullopt, text};
    }
    case Style::dangerText: {
      std::optional<QColor> fill;
      if (pressed) fill = c(Theme::dangerTint());
      else if (hovering) fill = withAlpha(c(Theme::dangerTint()), 0.6);
      return {fill, std::nullopt, c(Theme::dangerText())};
    }
    case Style::hud:
      return {pick(c(Theme::hudFill()), c(Theme::hudTrack()), c(Theme::hudTrack())), std::nullopt, c(Theme::hudText())};
    case Style::hudOutline: {
      std::optional<QColor> fill;
      if (pressed || hovering) fill = c(Theme::hudFill());
      return {fill, withAlpha(white, 0.22), c(Theme::hudText())};
    }
    case Style::link: {
      const QColor text = c(Theme::accentText());
      return {std::nullopt, std::nullopt, pressed ? scaledAlpha(text, 0.7) : text};
    }
  }
  return {std::nullopt, std::nullopt, c(Theme::textPrimary())};
}

OBButton::OBButton(const QString& title, Style style, Size size, const std::optional<QString>& symbolName,
                   QWidget* parent)
    : QAbstractButton(parent), style_(style), size_(size), symbolName_(symbolName) {
  setText(title);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_Hover);
}

void OBButton::setStyle(Style style) {
  style_ = style;
  // The style sets the title's weight, and so the width.
  updateGeometry();
  update();
}

void OBButton::setShortcutHint(const std::optional<QString>& hint) {
  shortcutHint_ = hint;
  updateGeometry();
  update();
}

void OBButton::setTitle(const QString& title) {
  setText(title);
  updateGeometry();
  update();
}

QFont OBButton::titleFont() const { return Theme::font(metrics(size_, style_).titleSize, titleWeight(style_)); }
QFont OBButton::hintFont() const { return Theme::font(metrics(size_, style_).symbolSize, Theme::FontWeight::regular); }

QSize OBButton::sizeHint() const {
  const Metrics m = metrics(size_, style_);
  double width = QFontMetricsF(titleFont()).horizontalAdvance(text());
  if (symbolName_) {
    if (auto symbol = symbolImage(*symbolName_, m.symbolSize, Theme::FontWeight::semibold)) {
      width += symbol->size().width() + (text().isEmpty() ? 0 : 6);
    }
  }
  if (shortcutHint_) width += QFontMetricsF(hintFont()).horizontalAdvance(*shortcutHint_) + 6;
  return {int(std::ceil(width + m.padding + 2 * ringRoom(style_))), m.height};
}

double OBButton::firstBaselineFromTop() const {
  const QFontMetricsF metrics(titleFont());
  const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
  const double textHeight = metrics.boundingRect(measured).height();
  return (OBButton::metrics(size_, style_).height - textHeight) / 2 + metrics.ascent();
}

double OBButton::lastBaselineFromBottom() const { return metrics(size_, style_).height - firstBaselineFromTop(); }

void OBButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const Colors colors = OBButton::colors(style_, hovering_ && isEnabled(), isDown(), appearance);

  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = std::min(Theme::cornerRadiusMedium, shape.height() / 2);
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  if (colors.fill) painter.fillPath(path, *colors.fill);
  if (colors.border) painter.strokePath(path, QPen(*colors.border, 1));

  const QColor textColor = scaledAlpha(colors.text, isEnabled() ? 1 : 0.4);
  // The key hint is quieter than the title, but never too faint to read on the button's own fill (a primary
  // button's accent): there it takes the title's colour.
  QColor hintColor = scaledAlpha(textColor, 0.65);
  if (colors.fill && isEnabled()) {
    const QColor ground = *colors.fill;
    const double a = hintColor.alphaF();
    const QColor drawn = QColor::fromRgbF(float(hintColor.redF() * a + ground.redF() * (1 - a)),
                                          float(hintColor.greenF() * a + ground.greenF() * (1 - a)),
                                          float(hintColor.blueF() * a + ground.blueF() * (1 - a)));
    if (ground.alpha() == 255 && ColorCode::contrastRatio(drawn, ground) < 4.5) hintColor = textColor;
  }
  const Metrics m = metrics(size_, style_);
  const QFont title = titleFont();
  const QFontMetricsF titleMetrics(title);
  const double titleWidth = titleMetrics.horizontalAdvance(text());
  double contentWidth = titleWidth;
  double hintWidth = 0;
  if (shortcutHint_) {
    hintWidth = QFontMetricsF(hintFont()).horizontalAdvance(*shortcutHint_);
    contentWidth += hintWidth + 6;
  }
  std::optional<SymbolImage> symbol;
  if (symbolName_) symbol = symbolImage(*symbolName_, m.symbolSize, Theme::FontWeight::semibold);
  if (symbol) contentWidth += symbol->size().width() + (text().isEmpty() ? 0 : 6);

  double x = style_ == Style::link ? 2 + linkRingRoom : (width() - contentWidth) / 2;
  if (symbol) {
    symbol->draw(painter, QPointF(x, (height() - symbol->size().height()) / 2), textColor);
    x += symbol->size().width() + 6;
  }
  painter.setFont(title);
  painter.setPen(textColor);
  const double titleHeight = titleMetrics.height();
  painter.drawText(QRectF(x, (height() - titleHeight) / 2, titleWidth + 1, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
  if (shortcutHint_) {
    const QFont hint = hintFont();
    const double hintHeight = QFontMetricsF(hint).height();
    painter.setFont(hint);
    painter.setPen(hintColor);
    painter.drawText(QRectF(x + titleWidth + 6, (height() - hintHeight) / 2, hintWidth + 1, hintHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, *shortcutHint_);
  }
  if (keyboardFocus_ && hasFocus()) {
    QPainterPath ring;
    const double ringRadius = std::min(Theme::cornerRadiusMedium, height() / 2.0);
    ring.addRoundedRect(QRectF(rect()), ringRadius, ringRadius);
    drawFocusRing(painter, ring, appearance);
  }
}

void OBButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void OBButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void OBButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void OBButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void OBButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

void drawFocusRing(QPainter& painter, const QPainterPath& shape, const Appearance& appearance) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ring = Theme::accentAdaptive().resolve(appearance);
  ring.setAlphaF(0.6f);
  painter.strokePath(shape, QPen(ring, 3));
  painter.restore();
}

}  // namespace pictavo
