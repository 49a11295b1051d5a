#pragma once

#include "capture/overlay/hud/overlay_hud_button.h"

#include <QAccessible>
#include <QFont>

namespace pictavo {

// The one button of the recording setup bar, its options popover and the start badge: ten looks, from the
// round cancel button to the large red start button. It paints its own fill, contents and glow.
class RecordingBarButton : public OverlayHUDButton {
  Q_OBJECT
  Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor)
  Q_PROPERTY(double iconLift READ iconLift WRITE setIconLift)
  Q_PROPERTY(double shownGlow READ shownGlow WRITE setShownGlow)

 public:
  enum class Style { cancel, tile, pill, toggle, options, segment, record, start, row, small };

  RecordingBarButton(Style style, const std::optional<QString>& symbol, const QString& title, const QString& label,
                     const QString& identifier, QWidget* parent = nullptr);

  Style style() const { return style_; }
  double tileWidth() const { return tileWidth_; }
  void setTileWidth(double width);
  double textSlot() const { return textSlot_; }
  void setTextSlot(double slot);
  bool reservesMeter() const { return reservesMeter_; }
  void setReservesMeter(bool reserves);
  double rowWidth() const { return rowWidth_; }
  void setRowWidth(double width);
  bool badge() const { return badge_; }
  void setBadge(bool badge);
  bool isPressed() const { return isPressed_; }

  void setOn(bool on) override;
  void setButtonEnabled(bool enabled);

  QSize preferredSize() const;
  QSize sizeHint() const override { return preferredSize(); }
  // The style's corner radius at the current height.
  double cornerRadius() const;
  // The fill behind the contents for the current state, and the glow of the red styles (0 or 0.5).
  QColor stateSurfaceColor() const;
  double glow() const;
  QAccessible::Role accessibleRole() const override;

  QColor surfaceColor() const { return surfaceColor_; }
  void setSurfaceColor(const QColor& color);
  double iconLift() const { return iconLift_; }
  // The glow as drawn now, easing towards `glow()` after a hover change.
  double shownGlow() const { return shownGlow_; }
  void setShownGlow(double glow);
  void setIconLift(double lift);

  // The width of `text` in `font`, rounded up to a whole point.
  static double textWidth(const QString& text, const QFont& font);
  static QFont tileTitleFont();
  static QFont tileTitleOnFont();
  static QFont pillFont();
  static QFont segmentFont();
  static QFont recordFont();
  static QFont startFont();
  static QFont rowFont();
  static QFont smallFont();

 protected:
  void hoverDidChange() override;
  void animatePress(bool pressed) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateSurface(bool animated);
  void refreshPreferredSize();
  void paintContents(QPainter& painter);

  Style style_;
  double tileWidth_ = 68;
  double textSlot_ = 0;
  bool reservesMeter_ = false;
  double rowWidth_ = 232;
  bool badge_ = false;
  bool isPressed_ = false;
  QColor surfaceColor_ = Qt::transparent;
  double iconLift_ = 0;
  double shownGlow_ = 0;
};

}  // namespace pictavo
