#pragma once

#include "foundation/theme/theme.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace pictavo {

// A square icon-only button (toolbars, HUD controls, close and copy buttons) with hover, pressed and
// selected states; state changes can cross-fade and presses scale when `animatesStates` is on.
class SymbolButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double pressScale READ pressScale WRITE setPressScale)

 public:
  enum class Style { hud, toolbar, plain };

  SymbolButton(const QString& symbolName, const QString& label, Style style, int side, QWidget* parent = nullptr);

  // What a state draws: the background (none when nothing is drawn) and the symbol colour.
  struct Colors {
    std::optional<QColor> background;
    QColor symbol;
  };
  static Colors colors(Style style, bool selected, bool pressed, bool hovering, bool enabled,
                       const std::optional<ThemeColor>& tint, const Appearance& appearance);

  Style style() const { return style_; }
  bool isSelectedState() const { return selected_; }
  void setSelectedState(bool selected);
  const std::optional<ThemeColor>& tint() const { return tint_; }
  void setTint(const std::optional<ThemeColor>& tint);
  const QString& symbolName() const { return symbolName_; }
  void setSymbolName(const QString& name);
  double pointSize() const { return pointSize_; }
  void setPointSize(double size);
  bool animatesStates() const { return animatesStates_; }
  void setAnimatesStates(bool animates) { animatesStates_ = animates; }
  bool isHovering() const { return hovering_; }
  int side() const { return side_; }
  void setKeyEquivalent(const QKeySequence& key) { setShortcut(key); }

  double pressScale() const { return pressScale_; }
  void setPressScale(double scale);

  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  Style style_;
  QString symbolName_;
  bool selected_ = false;
  std::optional<ThemeColor> tint_;
  double pointSize_ = 14;
  bool animatesStates_ = false;
  bool hovering_ = false;
  bool keyboardFocus_ = false;
  int side_;
  double pressScale_ = 1;
};

// A round (or rounded-square) colour swatch with an optional gradient and a ring when chosen.
class SwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  SwatchButton(const QColor& color, const QString& label, int side, QWidget* parent = nullptr);

  const QColor& color() const { return color_; }
  void setColor(const QColor& color);
  const std::optional<QColor>& gradientEnd() const { return gradientEnd_; }
  void setGradientEnd(const std::optional<QColor>& end);
  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  bool onHUD() const { return onHUD_; }
  void setOnHUD(bool onHUD);
  bool squared() const { return squared_; }
  void setSquared(bool squared);

  // The swatch's own shape: the bounds inset by 3.5 when chosen, else 2.
  QRectF swatchRect() const;

  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPainterPath shape(const QRectF& rect, double radius) const;

  QColor color_;
  std::optional<QColor> gradientEnd_;
  bool chosen_ = false;
  bool onHUD_ = false;
  bool squared_ = false;
  bool keyboardFocus_ = false;
  int side_;
};

}  // namespace pictavo
