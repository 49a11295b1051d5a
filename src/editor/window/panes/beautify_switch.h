#pragma once

#include <QAbstractButton>

namespace pictavo {

// The on/off switch of the beautify pane's rows: a checkable button drawn as a track and a knob.
class BeautifySwitch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit BeautifySwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {34, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
