#pragma once

#include "foundation/widgets/layout/stack_view.h"

#include <QString>

#include <functional>

class QSlider;

namespace pictavo {

class Label;

// A titled slider with a value read-out. It reports (value, live): live while the knob is being dragged, then
// once more with live false on release; a track click or a key reports once, live false. A screen reader hears
// the read-out as the slider's description and its number as the slider's value ("150%" reads 150, "1×" 1).
class VideoSliderRow : public StackView {
  Q_OBJECT

 public:
  static constexpr int steps = 1000;

  // The read-out of a value, and the number a screen reader reads for it.
  struct ReadOut {
    std::function<QString(double)> text;
    std::function<double(double)> number;
  };
  // A share of `whole` as a whole percentage.
  static ReadOut percent(double whole = 1);
  // A factor to two decimals, "1.5×".
  static ReadOut factor();

  VideoSliderRow(const QString& title, const QString& identifier, ReadOut readOut, double lower, double upper,
                 QWidget* parent = nullptr);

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
  ReadOut readOut_;
  double lower_;
  double upper_;
  double shown_;
};

}  // namespace pictavo
