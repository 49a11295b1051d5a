#pragma once

#include <QAbstractButton>

namespace pictavo {

// The on/off switch of the inspector rows: a checkable button drawn as a track and a knob.
class SwitchButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SwitchButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {34, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
