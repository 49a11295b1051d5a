#include "recording/interface/pill/recording_hud_card.h"

#include "capture/overlay/hud/recording_blur_view.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

// The drawn surface above the backdrop; redrawn only when told to.
class RecordingHUDCardBackground : public QWidget {
 public:
  explicit RecordingHUDCardBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  double radius = 20;
  std::vector<double> dividers;

  double drawnRadius() const { return std::max(0.0, std::min(radius, height() / 2.0)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double r = drawnRadius();
    QPainterPath body;
    body.addRoundedRect(bounds, r, r);
    painter.fillPath(body, RecSurfaceStyle::background());
    QPainterPath border;
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, r - 0.5), std::max(0.0, r - 0.5));
    painter.strokePath(border, QPen(RecordingBarStyle::border(), 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double x : dividers)
      painter.fillRect(QRectF(x, std::round(bounds.center().y() - 12), 1, 24), RecordingBarStyle::border());
  }
};

RecordingHUDCard::RecordingHUDCard(double radius, double shadowBlur, double shadowOffset, QWidget* parent)
    : QWidget(parent),
      radius_(radius),
      shadowBlur_(shadowBlur),
      shadowOffset_(shadowOffset),
      blur_(RecordingBlurView::make(radius, this)),
      background_(new RecordingHUDCardBackground(this)) {
  background_->radius = radius;
  RecordingBarStyle::applyShadow(this, RecordingBarStyle::shadowColor(), radius, shadowBlur, shadowOffset, 0.4);
  resize(0, 0);
}

const std::vector<double>& RecordingHUDCard::dividers() const { return background_->dividers; }

void RecordingHUDCard::setDividers(const std::vector<double>& dividers) {
  if (dividers == background_->dividers) return;
  background_->dividers = dividers;
  background_->update();
}

double RecordingHUDCard::drawnRadius() const { return std::max(0.0, std::min(radius_, height() / 2.0)); }

QPainterPath RecordingHUDCard::outline() const {
  QPainterPath path;
  const double r = drawnRadius();
  path.addRoundedRect(QRectF(rect()), r, r);
  return path;
}

void RecordingHUDCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size() == event->oldSize()) return;
  blur_->setGeometry(rect());
  background_->setGeometry(rect());
}

QRect hudFrame(double x, double y, double width, double height, double parentHeight) {
  const auto round = [](double v) { return int(std::lround(v)); };
  return QRect(round(x), round(parentHeight - y - height), round(width), round(height));
}

}  // namespace pictavo
