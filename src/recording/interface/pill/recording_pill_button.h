#pragma once

#include "capture/overlay/hud/overlay_hud_button.h"

#include <QFont>

namespace pictavo {

// A button of the recording control pill. The control style draws a symbol, or a symbol and a short title,
// on a faint well; the stop style is a red capsule with a white square, its title and an optional key badge.
// A light layer fades in under the pointer while the button is enabled; pressing does not redraw it.
class RecordingPillButton : public OverlayHUDButton {
  Q_OBJECT
  Q_PROPERTY(double hoverOpacity READ hoverOpacity WRITE setHoverOpacity)

 public:
  enum class Style { control, stop };
  static constexpr int buttonHeight = 36;

  RecordingPillButton(Style style, const QString& symbol, const QString& title, const QString& label,
                      const QString& identifier, QWidget* parent = nullptr);

  Style style() const { return style_; }
  bool emphasized() const { return emphasized_; }
  // Redraws only on a change.
  void setEmphasized(bool emphasized);
  double textSlot() const { return textSlot_; }
  // The smallest width kept for the title, so a button whose title changes keeps its size.
  void setTextSlot(double slot);

  int preferredWidth() const;
  QSize sizeHint() const override { return {preferredWidth(), buttonHeight}; }

  // The colour the symbol is drawn in for the current state.
  QColor contentColor() const;
  // The well behind the contents; transparent when none is drawn.
  QColor fillColor() const;
  bool isLit() const { return hovering() && isEnabled(); }
  double hoverOpacity() const { return hoverOpacity_; }
  void setHoverOpacity(double opacity);

  static QFont titleFont();
  static QFont keyFont();
  // The width of `text` in `font`, rounded up to a whole point.
  static double measuredWidth(const QString& text, const QFont& font);

 protected:
  void hoverDidChange() override;
  void highlightDidChange() override {}
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void paintStop(QPainter& painter);
  void paintControl(QPainter& painter);

  Style style_;
  bool emphasized_ = false;
  double textSlot_ = 0;
  double hoverOpacity_ = 0;
};

}  // namespace pictavo
