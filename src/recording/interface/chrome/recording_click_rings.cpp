#include "recording/interface/chrome/recording_click_rings.h"

#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "platform/x11/compositing_manager.h"
#include "recording/interface/chrome/recording_chrome_window.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pictavo {

// The ring itself: a 56-point circle in the 64-point window, growing from 0.35 of its size unless motion is
// reduced, then fading.
class RecordingClickRings::Ring : public QWidget {
 public:
  explicit Ring(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(int(duration.count()));
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      progress_ = value.toDouble();
      apply();
    });
  }

  void flash(const QColor& color) {
    color_ = color;
    reduced_ = RecordingMotion::isReduced();
    // Asked at each click: a compositing manager may have started or stopped since the last.
    composited_ = x11::compositingManagerRuns().value_or(true);
    animation_.stop();
    progress_ = 0;
    apply();
    animation_.start();
  }

  // Opacity holds, then eases out over the last 0.7; the scale eases in quickly.
  double opacity() const {
    const double peak = reduced_ ? 0.8 : 1.0;
    if (progress_ <= 0.3) return peak;
    const double t = (progress_ - 0.3) / 0.7;
    return peak * (1 - t * t);
  }
  double scale() const {
    if (reduced_) return 1.0;
    const double t = 1 - std::pow(1 - progress_, 3);
    return 0.35 + 0.65 * t;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 3));
    QColor fill = color_;
    fill.setAlphaF(0.18f);
    painter.setBrush(fill);
    painter.drawEllipse(circle());
  }

 private:
  QRectF circle() const {
    const double radius = 28 * scale();
    return QRectF(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
  }

  // A compositing manager shows the translucent fill as drawn. Without one a translucent window paints black,
  // so only the ring's band is shaped in, and the window's opacity does nothing.
  void apply() {
    if (composited_) {
      if (!window()->mask().isEmpty()) window()->clearMask();
    } else {
      const QRectF c = circle();
      QPainterPath outer, inner;
      outer.addEllipse(c.adjusted(-2, -2, 2, 2));
      inner.addEllipse(c.adjusted(2, 2, -2, -2));
      window()->setMask(
          QRegion(outer.toFillPolygon().toPolygon()).subtracted(QRegion(inner.toFillPolygon().toPolygon())));
    }
    window()->setWindowOpacity(opacity());
    update();
  }

  QVariantAnimation animation_;
  QColor color_;
  double progress_ = 0;
  bool reduced_ = false;
  bool composited_ = false;
};

RecordingClickRings::RecordingClickRings(QColor color) : color_(color) {}

RecordingClickRings::~RecordingClickRings() { removeAll(); }

QColor RecordingClickRings::colorFor(const QString& clickColor) {
  if (auto color = ColorCode::parse(clickColor)) return *color;
  const auto& palette = Theme::annotationPalette();
  return palette.size() > 1 ? palette[1].color : QColor(Qt::yellow);
}

void RecordingClickRings::show(QPointF point) {
  RecordingChromeWindow* window = nullptr;
  for (const auto& candidate : pool_) {
    if (!busy_.contains(candidate.get())) {
      window = candidate.get();
      break;
    }
  }
  if (!window) {
    auto made = std::make_unique<RecordingChromeWindow>(QRectF(0, 0, ringSize, ringSize), HUDPanel::screenSaverLevel,
                                                        true);
    auto* ring = new Ring(made.get());
    ring->resize(made->size());
    made->setContentView(ring);
    window = made.get();
    pool_.push_back(std::move(made));
  }
  busy_.insert(window);
  window->setFrame(QRectF(point.x() - ringSize / 2, point.y() - ringSize / 2, ringSize, ringSize));
  // Set up before it shows: its first picture is the ring's, cut or see-through as the desktop allows.
  if (auto* ring = dynamic_cast<Ring*>(window->contentView())) ring->flash(color_);
  window->orderFrontRegardless();
  // Held by the pool for the object's life; cancelled with it.
  std::erase_if(releases_, [](const MainTimers::Handle& handle) { return !handle.isPending(); });
  releases_.push_back(MainTimers::shared().schedule(duration, [this, window] {
    window->orderOut();
    busy_.erase(window);
  }));
}

void RecordingClickRings::removeAll() {
  for (auto& release : releases_) release.cancel();
  releases_.clear();
  for (auto& window : pool_) window->orderOut();
  pool_.clear();
  busy_.clear();
}

}  // namespace pictavo
