#include "recording/interface/pill/recording_meter_view.h"

#include "capture/overlay/hud/recording_bar_meter.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "foundation/widgets/accessibility/accessible_element.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

RecordingMeterView::RecordingMeterView(QWidget* parent) : QWidget(parent), bars_(new RecordingBarMeter(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleRole(this, QAccessible::ProgressBar);
  setAccessibleName(L10n::localized(QStringLiteral("Microphone Level")));
}

void RecordingMeterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bars_->setGeometry(16, int(std::lround((height() - RecordingBarMeter::size.height()) / 2.0)),
                     RecordingBarMeter::size.width(), RecordingBarMeter::size.height());
}

void RecordingMeterView::paintEvent(QPaintEvent*) {
  const auto mic = symbolImage(QStringLiteral("mic.fill"), 11, Theme::FontWeight::medium);
  if (!mic) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  mic->draw(painter, QPointF(0, std::round(height() / 2.0 - mic->size().height() / 2)), RecordingBarStyle::secondaryText());
}

}  // namespace pictavo
