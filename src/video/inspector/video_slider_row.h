#pragma once

#include "foundation/widgets/layout/stack_view.h"

#include <QString>

#include <functional>

class QSlider;

namespace pictavo {

class Label;

// A titled slider with a value read-out. It reports (value, live): live while the knob is being dragged, then
// once more with live false on release; a track click or a key reports once, live false. A screen reader reads
// its value as the read-out's number: the value times `shown` (100 for a fraction shown as a percentage).
class VideoSliderRow : public StackView {
  Q_OBJECT

 public:
  static constexpr int steps = 1000;

  VideoSliderRow(const QString& title, const QString& identifier, std::function<QString(double)> format,
                 double lower, double upper, double shown = 1, QWidget* parent = nullptr);

  QSlider* slider() const { return slider_; }
  Label* valueLabel() const { return value_; }
  double sliderValue() const;
  // Shows `value` (the read-out as given, the knob clamped to the range) and reports nothing.
  void setValue(double value);
  // Disabled rows are drawn at 0.45 opacity and take no input.
  void setEnabled(bool enabled);

  std::function<void(double, bool)> onChange;

 private:
  void report(bool live);
  void showReadOut(double value);

  QSlider* slider_;
  Label* value_;
  std::function<QString(double)> format_;
  double lower_;
  double upper_;
};

}  // namespace pictavo
