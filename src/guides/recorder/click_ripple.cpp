// The rings and number at a recorded click.
#include "foundation/theme/theme.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"
#include "guides/recorder/step_recorder_hud.h"
#include "guides/tutorial_style.h"
#include "platform/x11/compositing_manager.h"

#include <QBitmap>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

class ClickRippleView : public QWidget {
 public:
  ClickRippleView(const QColor& color, int number, bool rightClick, bool animated)
      : color_(color),
        number_(number),
        rightClick_(rightClick),
        animated_(animated),
        solidOnly_(x11::seeThroughShowsBlack()) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (!animated) return;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(0.7);
    animation->setDuration(700);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      time_ = value.toDouble();
      update();
      shapeWindow();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }

  // Without a compositing manager a translucent window paints black: the window is cut to what the rings and
  // the badge cover at least half, so they thin out and go where they would fade.
  void shapeWindow() {
    if (!solidOnly_ || !window()) return;
    QImage painted(size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRegion covered(QBitmap::fromImage(painted.createAlphaMask()));
    // An empty mask would show the whole window; faded out, the ripple is gone.
    if (covered.isEmpty()) window()->hide();
    else window()->setMask(covered);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(60, 60);
    // The rings grow over their first quarter second, then fade over the next; the group eases out.
    const double eased = 1 - std::pow(1 - std::min(time_ / 0.65, 1.0), 2);
    const double t = eased * 0.65;
    const double scale = animated_ ? 0.55 + 0.45 * std::min(t / 0.25, 1.0) : 1;
    const double opacity = animated_ ? std::clamp(1 - (t - 0.25) / 0.25, 0.0, 1.0) : 1;
    const auto ring = [&](double diameter, double width, double alpha, bool dashed) {
      QColor stroke = color_;
      stroke.setAlphaF(float(alpha * opacity));
      QPen pen(stroke, width);
      // Qt counts dashes in pen widths: 7 drawn, 5 left out.
      if (dashed) pen.setDashPattern({7.0 / width, 5.0 / width});
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      const double radius = diameter / 2 * scale;
      painter.drawEllipse(centre, radius, radius);
    };
    ring(64, 3, 0.85, rightClick_);
    ring(92, 2, 0.35, false);
    // The badge, 15 points right of and 23 above the click, fades from 0.4 s to 0.7 s.
    painter.setOpacity(animated_ ? std::clamp(1 - (time_ - 0.4) / 0.3, 0.0, 1.0) : 1);
    TutorialStyle::drawMarker(painter, QPointF(75 + 22, 120 - 83 - 15), number_, color_, false, true, false);
  }

 private:
  QColor color_;
  int number_;
  bool rightClick_;
  bool animated_;
  bool solidOnly_;
  double time_ = 0;
};

}  // namespace

namespace ClickRipple {

QWidget* show(const QColor& color, int number, bool rightClick, QPointF at) {
  const bool animated = !Motion::reduceMotion();
  auto* panel = new HUDPanel(QSize(120, 120), HUDPanel::statusBarLevel);
  panel->setObjectName(QStringLiteral("recorder.ripple"));
  // Unmanaged: a window manager's frame around it would take the clicks its own empty input region lets through.
  panel->setWindowFlag(Qt::X11BypassWindowManagerHint);
  panel->setIgnoresMouseEvents(true);
  auto* view = new ClickRippleView(color, number, rightClick, animated);
  panel->setContentView(view);
  view->resize(panel->size());
  view->shapeWindow();
  panel->move(QPoint(int(std::lround(at.x())) - 60, int(std::lround(at.y())) - 60));
  panel->orderFrontRegardless();
  QPointer<HUDPanel> held(panel);
  MainTimers::shared().schedule(std::chrono::milliseconds(animated ? 700 : 500), [held] {
    if (held) held->deleteLater();
  });
  return panel;
}

}  // namespace ClickRipple
}  // namespace pictavo
