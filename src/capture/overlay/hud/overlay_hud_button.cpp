#include "capture/overlay/hud/overlay_hud_button.h"

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace pictavo {
namespace {

// The button's role, its on state as checked and its value, and a press for screen readers.
class OverlayHUDButtonAccessible : public QAccessibleWidget {
 public:
  explicit OverlayHUDButtonAccessible(OverlayHUDButton* button)
      : QAccessibleWidget(button, button->accessibleRole()) {}
  QAccessible::Role role() const override { return static_cast<const OverlayHUDButton*>(widget())->accessibleRole(); }
  QAccessible::State state() const override {
    auto state = QAccessibleWidget::state();
    const auto* button = static_cast<const OverlayHUDButton*>(widget());
    const auto role = button->accessibleRole();
    state.checkable = role == QAccessible::CheckBox || role == QAccessible::RadioButton || button->isMenuItem();
    state.checked = button->isMenuItem() ? button->isMenuItemChecked() : button->isOn();
    return state;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return static_cast<const OverlayHUDButton*>(widget())->accessibilityValue();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<OverlayHUDButton*>(widget())->click();
  }
};

QAccessibleInterface* hudButtonAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("pictavo::OverlayHUDButton") || !object || !object->isWidgetType()) return nullptr;
  return new OverlayHUDButtonAccessible(static_cast<OverlayHUDButton*>(object));
}

}  // namespace

OverlayHUDButton::OverlayHUDButton(Kind kind, const std::optional<QString>& symbol, const QString& text,
                                   const QString& label, const QString& identifier, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), symbol_(symbol), text_(text), label_(label) {
  static const bool factoryInstalled = (QAccessible::installFactory(hudButtonAccessibleFactory), true);
  (void)factoryInstalled;
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_Hover);
  setIdentifier(this, identifier);
  refreshAccessibleName();
  connect(this, &QAbstractButton::pressed, this, [this] { highlightDidChange(); });
  connect(this, &QAbstractButton::released, this, [this] { highlightDidChange(); });
  resize(naturalSize());
}

void OverlayHUDButton::sizeChanged() {
  updateGeometry();
  update();
}

void OverlayHUDButton::setSymbol(const std::optional<QString>& symbol) {
  symbol_ = symbol;
  update();
}

void OverlayHUDButton::setText(const QString& text) {
  text_ = text;
  refreshAccessibleName();
  sizeChanged();
}

// A screen reader speaks the label ("Capture Full Screen"), or the shown text when there is none.
void OverlayHUDButton::refreshAccessibleName() { setAccessibleName(label_.isEmpty() ? text_ : label_); }

void OverlayHUDButton::setShowsText(bool shows) {
  showsText_ = shows;
  sizeChanged();
}

void OverlayHUDButton::setLabel(const QString& label) {
  label_ = label;
  refreshAccessibleName();
}

void OverlayHUDButton::setOn(bool on) {
  const bool changed = on != isOn_;
  // The fade starts from a picture of the old look, so it is taken before the change.
  if (animatesStates() && changed) RecordingMotion::crossFade(this);
  isOn_ = on;
  update();
  setAccessibilityValue(on ? L10n::localized(QStringLiteral("Selected")) : QString());
  if (changed && QAccessible::isActive()) {
    QAccessible::State state;
    state.checked = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
  }
}

void OverlayHUDButton::setMenuItem(bool checked) {
  menuItem_ = true;
  menuItemChecked_ = checked;
}

void OverlayHUDButton::setAccessibilityValue(const QString& value) {
  if (value == accessibilityValue_) return;
  accessibilityValue_ = value;
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
  }
}

void OverlayHUDButton::setIconTint(const std::optional<QColor>& tint) {
  iconTint_ = tint;
  update();
}

void OverlayHUDButton::setSwatchColor(const QColor& color) {
  swatchColor_ = color;
  update();
}

void OverlayHUDButton::setGlyph(Glyph glyph) {
  glyph_ = std::move(glyph);
  update();
}

void OverlayHUDButton::setPrimaryFill(const std::optional<QColor>& fill) {
  primaryFill_ = fill;
  update();
}

void OverlayHUDButton::setTrailingKey(const std::optional<QString>& key) {
  trailingKey_ = key;
  sizeChanged();
}

void OverlayHUDButton::setLevel(const std::optional<float>& level) {
  const bool presenceChanged = level.has_value() != level_.has_value();
  level_ = level;
  if (presenceChanged) updateGeometry();
  update();
}

void OverlayHUDButton::setAnimatesStates(bool animates) {
  animatesStates_ = animates;
  if (animates) layerBacked_ = true;
}

void OverlayHUDButton::setPressScale(double scale) {
  pressScale_ = scale;
  update();
}

QSize OverlayHUDButton::naturalSize() const {
  switch (kind_) {
    case Kind::icon: return {32, 30};
    case Kind::done: return {42, 30};
    case Kind::swatch: return {20, 20};
    case Kind::dot: return {24, 24};
    case Kind::iconText:
    case Kind::primaryText: break;
  }
  const QString title = showsText() ? text() : QString();
  double width = std::ceil(HUDFonts::advance(HUDFonts::buttonMeasure(), title));
  width += showsChevron() ? 20 : 24;
  if (symbol()) width += title.isEmpty() ? 16 : 22;
  if (showsChevron()) width += 18;
  if (level()) width += 25;
  if (trailingKey()) width += HUDFonts::keyCapWidth(*trailingKey()) + 8;
  return {int(width), kind_ == Kind::primaryText ? 30 : 32};
}

void OverlayHUDButton::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  if (animatesStates()) RecordingMotion::crossFade(this, hovering ? 0.12 : 0.18);
  hovering_ = hovering;
  hoverDidChange();
  if (onHover_) onHover_(this, hovering);
}

void OverlayHUDButton::hoverDidChange() { update(); }

void OverlayHUDButton::highlightDidChange() { update(); }

void OverlayHUDButton::animatePress(bool pressed) {
  if (pressed == showsPress_ || !layerBacked_) return;
  showsPress_ = pressed;
  pictavo::animatePress(this, pressed);
}

void OverlayHUDButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovering(true);
}

void OverlayHUDButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovering(false);
}

void OverlayHUDButton::mousePressEvent(QMouseEvent* event) {
  if (animatesStates()) animatePress(true);
  QAbstractButton::mousePressEvent(event);
}

void OverlayHUDButton::mouseReleaseEvent(QMouseEvent* event) {
  // The click may close the window holding this button.
  const QPointer<OverlayHUDButton> alive(this);
  clickModifiers_ = event->modifiers();
  QAbstractButton::mouseReleaseEvent(event);
  if (!alive) return;
  clickModifiers_ = {};
  if (animatesStates()) animatePress(false);
}

bool OverlayHUDButton::event(QEvent* event) {
  // Leaving its parent takes the button from under the pointer.
  if (event->type() == QEvent::ParentChange && !parentWidget()) setHovering(false);
  return QAbstractButton::event(event);
}

}  // namespace pictavo
