#pragma once

#include "foundation/theme/theme.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace pictavo {

// The kit's text button: it draws its own fill, border, optional leading symbol, title and dimmed shortcut
// hint, in one of thirteen styles and three sizes.
class OBButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Style {
    primary, secondary, danger, dangerFilled, info, record, outline, tinted, dangerText, hud, hudPrimary,
    hudOutline, link
  };
  enum class Size { small, regular, large };

  struct Metrics {
    int height;
    double titleSize;
    double symbolSize;  // the leading symbol and the shortcut hint
    int padding;        // both sides together
  };
  static Metrics metrics(Size size, Style style);
  static double titleWeight(Style style);

  // What a state of a style draws: a missing fill or border draws nothing.
  struct Colors {
    std::optional<QColor> fill;
    std::optional<QColor> border;
    QColor text;
  };
  static Colors colors(Style style, bool hovering, bool pressed, const Appearance& appearance);

  OBButton(const QString& title, Style style, Size size = Size::regular,
           const std::optional<QString>& symbolName = std::nullopt, QWidget* parent = nullptr);

  Style style() const { return style_; }
  void setStyle(Style style);
  Size buttonSize() const { return size_; }
  const std::optional<QString>& symbolName() const { return symbolName_; }
  const std::optional<QString>& shortcutHint() const { return shortcutHint_; }
  void setShortcutHint(const std::optional<QString>& hint);
  void setTitle(const QString& title);
  QString title() const { return text(); }
  bool isHovering() const { return hovering_; }
  // The key that presses the button while its window is active (Return, Escape, ...).
  void setKeyEquivalent(const QKeySequence& key) { setShortcut(key); }

  // Baselines for aligning the button with neighbouring labels.
  double firstBaselineFromTop() const;
  double lastBaselineFromBottom() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QFont titleFont() const;
  QFont hintFont() const;

  Style style_;
  Size size_;
  std::optional<QString> symbolName_;
  std::optional<QString> shortcutHint_;
  bool hovering_ = false;
  bool keyboardFocus_ = false;
};

// The focus ring the kit draws around a control that has keyboard focus.
void drawFocusRing(QPainter& painter, const QPainterPath& shape, const Appearance& appearance);

}  // namespace pictavo
