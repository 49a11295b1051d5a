#pragma once

#include <QCheckBox>

namespace pictavo {

// A check box whose label and box take the colours of the appearance it draws in; the platform style's palette
// follows no appearance.
class ThemedCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
