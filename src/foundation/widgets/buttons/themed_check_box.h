#pragma once

#include <QCheckBox>

namespace pictavo {

// A check box whose label takes the text colour of the appearance it draws in; the platform style's palette
// follows no appearance.
class ThemedCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
