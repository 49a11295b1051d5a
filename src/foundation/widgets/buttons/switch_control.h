#pragma once

#include "foundation/theme/theme.h"

#include <QAbstractButton>

namespace pictavo {

// An on/off switch: a rounded track with a sliding knob. Clicking or Space flips it and emits clicked(bool)
// with the new state; setOn changes it quietly.
class SwitchControl : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SwitchControl(QWidget* parent = nullptr);

  bool isOn() const { return isChecked(); }
  void setOn(bool on);

  // The track's fill for a state; the knob is always white.
  static QColor trackColor(bool on, bool enabled, const Appearance& appearance);

  QSize sizeHint() const override { return {38, 22}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool keyboardFocus_ = false;
};

}  // namespace pictavo
