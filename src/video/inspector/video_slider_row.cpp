#include "video/inspector/video_slider_row.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"
#include "video/timeline/video_editor_format.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace pictavo {
VideoSliderRow::ReadOut VideoSliderRow::percent(double whole) {
  return {[whole](double value) { return VideoInspector::percentText(value / whole); },
          [whole](double value) { return std::round(value / whole * 100); }};
}

VideoSliderRow::ReadOut VideoSliderRow::factor() {
  return {VideoEditorFormat::rate, [](double value) { return std::round(value * 100) / 100; }};
}

VideoSliderRow::VideoSliderRow(const QString& title, const QString& identifier, ReadOut readOut, double lower,
                               double upper, QWidget* parent)
    : StackView(Qt::Vertical, parent), readOut_(std::move(readOut)), lower_(lower), upper_(upper), shown_(lower) {
  setAlignment(Alignment::leading);
  setSpacing(6);
  Label* titleLabel = makeLabel(title, 12, Theme::textSecondary());
  value_ = makeLabel(QString(), 12, Theme::textPrimary());
  value_->setFont(Theme::monoFont(12));
  value_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  StackView* header = hStack({titleLabel, new Spacer, value_}, 8);
  slider_ = new VideoPaneControl<QSlider>(Qt::Horizontal);
  slider_->setRange(0, steps);
  slider_->setTracking(true);
  setIdentifier(slider_, identifier);
  slider_->setAccessibleName(title);
  // The knob's own position reads the value shown, which its steps may only come near.
  setAccessibleSliderValue(slider_, [row = QPointer(this)](int position) {
    if (!row) return 0.0;
    const bool current = position == row->slider_->value();
    return row->readOut_.number(current ? row->shown_ : row->lower_ + (row->upper_ - row->lower_) * position / double(steps));
  });
  slider_->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }")
                             .arg(QColor(Theme::accentAdaptive()).name()));
  connect(slider_, &QSlider::valueChanged, this, [this] { report(slider_->isSliderDown()); });
  connect(slider_, &QSlider::sliderReleased, this, [this] { report(false); });
  addFullBreadthView(header);
  addFullBreadthView(slider_);
}

double VideoSliderRow::sliderValue() const {
  return lower_ + (upper_ - lower_) * slider_->value() / double(steps);
}

void VideoSliderRow::showReadOut(double value) {
  shown_ = value;
  const QString text = readOut_.text(value);
  value_->setText(text);
  slider_->setAccessibleDescription(text);
}

void VideoSliderRow::setValue(double value) {
  const QSignalBlocker quiet(slider_);
  const double fraction = upper_ > lower_ && std::isfinite(value) ? (value - lower_) / (upper_ - lower_) : 0;
  slider_->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * steps)));
  showReadOut(value);
}

void VideoSliderRow::setEnabled(bool enabled) {
  slider_->setEnabled(enabled);
  VideoInspector::setOpacity(this, enabled ? 1.0 : 0.45);
}

void VideoSliderRow::report(bool live) {
  const double value = sliderValue();
  showReadOut(value);
  if (onChange) onChange(value, live);
}

}  // namespace pictavo
