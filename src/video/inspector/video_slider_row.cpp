#include "video/inspector/video_slider_row.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace pictavo {
VideoSliderRow::VideoSliderRow(const QString& title, const QString& identifier, std::function<QString(double)> format,
                               double lower, double upper, double shown, QWidget* parent)
    : StackView(Qt::Vertical, parent), format_(std::move(format)), lower_(lower), upper_(upper) {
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
  setAccessibleSliderValue(slider_, [lower, upper, shown](int position) {
    return (lower + (upper - lower) * position / double(steps)) * shown;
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
  const QString text = format_ ? format_(value) : QString();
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
