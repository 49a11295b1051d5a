#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace pictavo {

// The custom-drawn push button of every heads-up bar of the overlay and of the recording overlays. It reports
// clicks through `clicked()`; its owner changes its state through the setters. Subclasses may override the
// on state, the hover and highlight reactions and the press feedback.
class OverlayHUDButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double pressScale READ pressScale WRITE setPressScale)

 public:
  enum class Kind { icon, iconText, done, primaryText, swatch, dot };
  // Draws in place of the symbol: a 16 x 16 box and the content tint.
  using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;
  using HoverHandler = std::function<void(OverlayHUDButton*, bool)>;

  OverlayHUDButton(Kind kind, const std::optional<QString>& symbol, const QString& text, const QString& label,
                   const QString& identifier, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  const std::optional<QString>& symbol() const { return symbol_; }
  void setSymbol(const std::optional<QString>& symbol);
  const QString& text() const { return text_; }
  void setText(const QString& text);
  bool showsText() const { return showsText_; }
  void setShowsText(bool shows);
  const QString& label() const { return label_; }
  void setLabel(const QString& label);
  const std::optional<QString>& shortcut() const { return shortcut_; }
  void setShortcut(const std::optional<QString>& shortcut) { shortcut_ = shortcut; }
  virtual bool isOn() const { return isOn_; }
  // While `clicked` is emitted: the modifiers of the mouse release that clicked; none for any other click.
  Qt::KeyboardModifiers clickModifiers() const { return clickModifiers_; }
  virtual void setOn(bool on);
  const std::optional<QColor>& iconTint() const { return iconTint_; }
  void setIconTint(const std::optional<QColor>& tint);
  const QColor& swatchColor() const { return swatchColor_; }
  void setSwatchColor(const QColor& color);
  double dotDiameter() const { return dotDiameter_; }
  void setDotDiameter(double diameter) { dotDiameter_ = diameter; }
  const Glyph& glyph() const { return glyph_; }
  void setGlyph(Glyph glyph);
  bool showsChevron() const { return showsChevron_; }
  void setShowsChevron(bool shows) { showsChevron_ = shows; }
  bool leadingAligned() const { return leadingAligned_; }
  void setLeadingAligned(bool leading) { leadingAligned_ = leading; }
  const std::optional<QColor>& primaryFill() const { return primaryFill_; }
  void setPrimaryFill(const std::optional<QColor>& fill);
  const std::optional<QString>& trailingKey() const { return trailingKey_; }
  void setTrailingKey(const std::optional<QString>& key);
  const std::optional<float>& level() const { return level_; }
  void setLevel(const std::optional<float>& level);
  const HoverHandler& onHover() const { return onHover_; }
  void setOnHover(HoverHandler handler) { onHover_ = std::move(handler); }
  bool hovering() const { return hovering_; }
  bool animatesStates() const { return animatesStates_; }
  void setAnimatesStates(bool animates);
  bool drawsSelectedFill() const { return drawsSelectedFill_; }
  void setDrawsSelectedFill(bool draws) { drawsSelectedFill_ = draws; }
  const std::optional<double>& fillRadius() const { return fillRadius_; }
  void setFillRadius(const std::optional<double>& radius) { fillRadius_ = radius; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // "Selected" while on, else empty, unless the owner says otherwise; a screen reader hears it as the value,
  // and the on state as checked.
  const QString& accessibilityValue() const { return accessibilityValue_; }
  void setAccessibilityValue(const QString& value);
  virtual QAccessible::Role accessibleRole() const { return menuItem_ ? QAccessible::MenuItem : QAccessible::Button; }
  // A row of a menu: read as a menu item, checked when it is the chosen one.
  void setMenuItem(bool checked);
  bool isMenuItem() const { return menuItem_; }
  bool isMenuItemChecked() const { return menuItemChecked_; }
  // True once state animation was turned on; it stays so.
  bool isLayerBacked() const { return layerBacked_; }
  bool showsPress() const { return showsPress_; }
  double pressScale() const { return pressScale_; }
  void setPressScale(double scale);

  QSize naturalSize() const;
  QSize sizeHint() const override { return naturalSize(); }

  // The five-bar meter: how many bars are lit, and its drawing in `rect`.
  static int litBars(bool enabled, std::optional<float> level);
  static void drawLevelMeter(QPainter& painter, bool enabled, std::optional<float> level, const QRectF& rect);

 protected:
  virtual void hoverDidChange();
  virtual void highlightDidChange();
  virtual void animatePress(bool pressed);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void setHovering(bool hovering);
  void sizeChanged();
  void refreshAccessibleName();
  void paintSwatch(QPainter& painter);
  void paintDot(QPainter& painter, bool hot, bool pressed);
  void paintContent(QPainter& painter, bool hot, bool pressed);

  Kind kind_;
  std::optional<QString> symbol_;
  QString text_;
  bool showsText_ = true;
  QString label_;
  std::optional<QString> shortcut_;
  bool isOn_ = false;
  std::optional<QColor> iconTint_;
  QColor swatchColor_ = Qt::white;
  double dotDiameter_ = 10;
  Glyph glyph_;
  bool showsChevron_ = false;
  bool leadingAligned_ = false;
  std::optional<QColor> primaryFill_;
  std::optional<QString> trailingKey_;
  std::optional<float> level_;
  HoverHandler onHover_;
  bool hovering_ = false;
  Qt::KeyboardModifiers clickModifiers_;
  bool animatesStates_ = false;
  bool drawsSelectedFill_ = true;
  std::optional<double> fillRadius_;
  int tag_ = 0;
  QString accessibilityValue_;
  bool menuItem_ = false;
  bool menuItemChecked_ = false;
  bool layerBacked_ = false;
  bool showsPress_ = false;
  double pressScale_ = 1;
};

}  // namespace pictavo
