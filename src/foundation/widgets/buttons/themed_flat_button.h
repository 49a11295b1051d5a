#pragma once

#include <QPushButton>

namespace pictavo {

// A flat push button (a readout that acts when pressed) whose title takes the colour of the appearance it draws
// in; the platform style's palette follows no appearance.
class ThemedFlatButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ThemedFlatButton(const QString& title, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
